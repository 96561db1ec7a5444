// Localization: lookups and their fall-backs, the stored language, the dropdown, and the labels
// that translate themselves (also when they were enabled before the manager existed).
#include "ui/localization_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/widgets.h"
#include "ui/localized_text.h"

using engine::Prefs;

namespace {

// The slots replace the five default ones, so a row can have any number of them.
LocalizationEntry Row(std::string key, std::vector<std::string> slots) {
  LocalizationEntry e;
  e.chineseKey = std::move(key);
  e.translations = std::move(slots);
  return e;
}

// Slot 0 stays empty throughout, so Chinese lookups exercise the fall-back to the key. 开始 appears
// twice with different English texts, which shows which row a lookup takes.
std::shared_ptr<LocalizationData> Table() {
  return std::make_shared<LocalizationData>(std::vector<std::optional<LocalizationEntry>>{
      Row("开始", {"", "Start", "開始", "スタート", "시작"}),
      std::nullopt,  // a missing row is skipped
      Row("第一行", {"", "Line one", "", "", ""}),
      Row("第二行", {"", "Line two", "", "", ""}),
      Row("空槽", {"", "", "", "", ""}),
      Row("开始", {"", "Second row", "", "", ""}),
      Row("金币: {0}", {"", "Coins: {0}", "", "", ""}),
  });
}

class LocalizationTest : public ::testing::Test {
 protected:
  // Awake runs when the component is added and may look for the table on disk; this table then
  // replaces whatever it found. A stored language has to be set before this call.
  LocalizationManager& Manager() {
    auto& m = app.scene().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
    m.SetLocalizationData(Table());
    return m;
  }
  engine::Text& Label(const std::string& text, bool active = true) {
    auto& go = app.scene().CreateObject("Label");
    go.SetActive(active);
    auto& label = go.AddComponent<engine::Text>();
    label.SetText(text);
    return label;
  }

  engine::HeadlessApp app;
};

TEST_F(LocalizationTest, LookupsAndTheirFallBacks) {
  LocalizationManager& m = Manager();
  // In Chinese a working lookup and a failed one both give the key, so the cases need another
  // language.
  m.SetCurrentLanguage(LanguageType::English);
  struct Case {
    std::optional<std::string_view> key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"开始", "Start"},                // the first of two rows with the key wins
      {"不存在", "不存在"},             // no row
      {"空槽", "空槽"},                 // empty slot
      {"金币: 12", "金币: 12"},         // a text formatted by the caller is not in the table
      {"", ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m.GetStringOrNone(c.key), c.expected) << (c.key ? std::string(*c.key) : "none");
  // The empty middle line is copied and not looked up; the two others each find their own row.
  EXPECT_EQ(TranslateLines(m, "第一行\n\n第二行"), "Line one\n\nLine two");
}

TEST_F(LocalizationTest, ClosedManagerAnswersKeysAndHidesTheDropdown) {
  auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
  engine::Dropdown& dropdown = engine::UiFactory::CreateDropdown(canvas.transform(), "Language", {});
  LocalizationManager& m = Manager();
  m.open = false;
  m.languageDropdown = dropdown;
  // 开始 has a text for languages 1 to 4, so getting the key back shows that closing overrides the
  // table.
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    m.SetCurrentLanguage(static_cast<LanguageType>(lang));
    EXPECT_EQ(m.GetString("开始"), "开始");
  }
  EXPECT_EQ(m.GetStringOrNone(std::nullopt), std::nullopt);
  m.InitLanguageDropdown();
  EXPECT_FALSE(dropdown.gameObject().activeSelf());
}

TEST_F(LocalizationTest, StoredLanguageOutsideTheFiveIsIgnored) {
  struct Case {
    int stored;
    LanguageType expected;
  };
  // 5 is the first value past the last language and -1 lies below the first; 3 is valid and shows
  // that a stored value is used at all.
  for (Case c : {Case{5, LanguageType::简体中文}, Case{-1, LanguageType::简体中文}, Case{3, LanguageType::日本語}}) {
    ASSERT_TRUE(Prefs::SetInt(LocalizationManager::PREF_LANGUAGE, c.stored));
    LocalizationManager& m = Manager();
    EXPECT_EQ(m.CurrentLanguage(), c.expected) << c.stored;
    // The singleton must be released before the next round, or the next manager would count as a
    // second and its object would be destroyed.
    app.scene().DestroyImmediate(m.gameObject());
  }
}

TEST_F(LocalizationTest, SameLanguageAgainRaisesAndWritesNothing) {
  LocalizationManager& m = Manager();
  int raised = 0;
  auto token = m.onLanguageChanged.Subscribe([&](LanguageType) { ++raised; });
  // Chinese is the starting language, so this call must return before it writes the preference.
  m.SetCurrentLanguage(LanguageType::简体中文);
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(Prefs::HasKey(LocalizationManager::PREF_LANGUAGE));
  m.SetCurrentLanguage(LanguageType::한국어);
  m.SetCurrentLanguage(LanguageType::한국어);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(Prefs::GetInt(LocalizationManager::PREF_LANGUAGE), 4);
}

TEST_F(LocalizationTest, DropdownListsTheFiveNamesAndSwitchesLanguage) {
  auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
  // 旧 stands for earlier content: the list compared below must not hold it.
  engine::Dropdown& dropdown = engine::UiFactory::CreateDropdown(canvas.transform(), "Language", {"旧"});
  LocalizationManager& m = Manager();
  m.languageDropdown = dropdown;
  m.InitLanguageDropdown();
  std::vector<std::string> names;
  for (const auto& o : dropdown.options) names.push_back(o.text);
  EXPECT_EQ(names, (std::vector<std::string>{"简体中文", "English", "繁體中文", "日本語", "한국어"}));
  // SetValue notifies, so the change travels through the handler that InitLanguageDropdown added.
  dropdown.SetValue(3);
  EXPECT_EQ(m.CurrentLanguage(), LanguageType::日本語);
  m.OnLanguageDropdownValueChanged(7);
  EXPECT_EQ(m.CurrentLanguage(), LanguageType::日本語);
}

TEST_F(LocalizationTest, LabelEnabledBeforeTheManagerTranslatesInItsFirstFrame) {
  ASSERT_TRUE(Prefs::SetInt(LocalizationManager::PREF_LANGUAGE, 1));
  engine::Text& label = Label("开始");
  label.gameObject().AddComponent<LocalizedText>();
  app.Step(3);
  EXPECT_EQ(label.text(), "开始");
  Manager();
  // One frame is enough for the waiting routine to see the manager, subscribe and translate.
  app.Step();
  EXPECT_EQ(label.text(), "Start");
}

TEST_F(LocalizationTest, LabelFollowsChangesWithOneRegistration) {
  LocalizationManager& m = Manager();
  engine::Text& label = Label("第一行\n\n第二行");
  label.gameObject().AddComponent<LocalizedText>();
  // Off and on again runs OnDisable and OnEnable, so the count of 1 shows that the second enabling
  // did not add a listener.
  label.gameObject().SetActive(false);
  label.gameObject().SetActive(true);
  EXPECT_EQ(m.onLanguageChanged.listenerCount(), 1u);
  m.SetCurrentLanguage(LanguageType::English);
  EXPECT_EQ(label.text(), "Line one\n\nLine two");
  // Works because the component kept the key; the label itself shows English at this point.
  m.SetCurrentLanguage(LanguageType::简体中文);
  EXPECT_EQ(label.text(), "第一行\n\n第二行");
  label.gameObject().SetActive(false);
  EXPECT_EQ(m.onLanguageChanged.listenerCount(), 0u);
}

TEST_F(LocalizationTest, TextArrayRecapturesKeysWhenTheLabelsChange) {
  LocalizationManager& m = Manager();
  engine::Text& a = Label("开始");
  engine::Text& b = Label("第一行");
  engine::Text& c = Label("");
  auto& array = app.scene().CreateObject("Array").AddComponent<LocalizedTextArray>();
  array.texts = {a, c};
  m.SetCurrentLanguage(LanguageType::English);
  // The keys were captured when the language changed, so this second pass translates 开始 again and
  // not the shown text.
  array.ForceRefresh();
  EXPECT_EQ(a.text(), "Start");
  EXPECT_EQ(c.text(), "");
  array.SetTextsAndRefresh({a, b, c});  // a shows "Start" now: that is its new key
  EXPECT_EQ(array._cachedKeys, (std::vector<std::string>{"Start", "第一行", ""}));
  EXPECT_EQ(b.text(), "Line one");
}

}  // namespace
