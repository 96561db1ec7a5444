// The modal dialog: the drop rule for a second request, the buttons' captions and listeners
// across one- and two-button shows, the click sound and the translated texts.
#include "ui/popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "match/aus.h"
#include "ui/localization_manager.h"

namespace {

// Relies on the button's label being a child called "Text"; a button without one would crash the
// test rather than fail it.
std::string Caption(engine::Button& b) {
  return b.transform().Find("Text")->gameObject().GetComponent<engine::Text>()->text();
}

// The dialog gets no animator, so StartHide goes straight to Hide and the box is closed by the
// time a button's Invoke returns. The tests can therefore check it without stepping the app.
class PopupTest : public ::testing::Test {
 protected:
  PopupTest() {
    auto& appObject = app.scene().CreateObject("aus");
    auto& source = appObject.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    auto& a = appObject.AddComponent<aus>();
    a.audioSource = source;
    a.clickSound = engine::AudioClip::FromSamples("click", std::vector<int16_t>(16000, 100), 1, 8000);  // 2 s: earlier clicks still count

    auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
    auto& root = engine::UiFactory::CreateObject(canvas.transform(), "Popup");
    auto& box = engine::UiFactory::CreateObject(root.transform(), "Box");
    // Matches the dialog's initial _isShow of false.
    box.SetActive(false);
    popup = &root.AddComponent<Popup>();
    popup->titleText = engine::UiFactory::CreateText(box.transform(), "Title", "");
    popup->messageText = engine::UiFactory::CreateText(box.transform(), "Message", "");
    ok = &engine::UiFactory::CreateButton(box.transform(), "Ok", "");
    cancel = &engine::UiFactory::CreateButton(box.transform(), "Cancel", "");
    popup->okButton = *ok;
    popup->cancelButton = *cancel;
    popup->popupBox = box;
    app.StepSeconds(0.5);  // past the click sound's first 0.2 s
  }
  int Clicks() { return app.audio().CountPlaying("click"); }

  engine::HeadlessApp app{0.05};
  Popup* popup = nullptr;
  engine::Button* ok = nullptr;
  engine::Button* cancel = nullptr;
};

// The scene has no LocalizationManager here, and the texts come out as they were passed in. After
// the single OK press only "ok1" may have run: the second request must have changed neither the
// title nor a listener.
TEST_F(PopupTest, RequestWhileShownIsDroppedWithItsCallbacks) {
  std::vector<std::string> ran;
  popup->Show("第一", "一", "好", [&] { ran.push_back("ok1"); }, "不", [&] { ran.push_back("cancel1"); });
  popup->Show("第二", "二", "好", [&] { ran.push_back("ok2"); }, "不", [&] { ran.push_back("cancel2"); });
  EXPECT_EQ(popup->titleText->text(), "第一");
  ok->onClick.Invoke();
  EXPECT_EQ(ran, std::vector<std::string>{"ok1"});
  EXPECT_FALSE(popup->popupBox->activeSelf());
}

TEST_F(PopupTest, OkActionRunsWhileShownSoItsOwnRequestIsDropped) {
  bool shownDuringAction = false;
  bool innerRan = false;
  popup->Show2("提示", "外", "确定", [&] {
    shownDuringAction = popup->_isShow;
    popup->Show2("提示", "内", "确定", [&] { innerRan = true; });
  });
  ok->onClick.Invoke();
  // Checked before the second press, because that press runs the outer action again and would
  // overwrite the flag with false.
  EXPECT_TRUE(shownDuringAction);
  EXPECT_FALSE(popup->_isShow);
  EXPECT_EQ(popup->messageText->text(), "外");
  // OK still carries the outer listener. The dialog is hidden by now, so this time the inner Show2
  // is accepted and rewires the button, but its own action waits for a further press; innerRan
  // stays false.
  ok->onClick.Invoke();
  EXPECT_FALSE(innerRan);
}

TEST_F(PopupTest, OneButtonShowKeepsTheCancelButtonShow2HidesIt) {
  int cancelled = 0;
  popup->Show("提示", "两个", "好", {}, "算了", [&] { ++cancelled; });
  // Closes the first dialog; otherwise the one-button request below would be dropped and the test
  // would prove nothing.
  popup->StartHide();
  popup->Show("提示", "一个", "好", {});
  EXPECT_TRUE(cancel->gameObject().activeSelf());
  EXPECT_EQ(Caption(*cancel), "算了");
  cancel->onClick.Invoke();  // the earlier listener is still there
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(popup->_isShow);

  // Accepted because the cancel press above closed the dialog.
  popup->Show2("提示", "一个", "好", {});
  EXPECT_FALSE(cancel->gameObject().activeSelf());
  EXPECT_TRUE(popup->popupBox->activeSelf());
  ok->onClick.Invoke();  // an empty action is a no-op
  EXPECT_FALSE(popup->_isShow);
}

TEST_F(PopupTest, ClickSoundsAtShowAndAtHide) {
  popup->Show2("提示", "消息", "确定", {});
  app.Step();
  EXPECT_EQ(Clicks(), 1);
  // The first click lasts 2 s and is still playing when the second is counted about 0.4 s in,
  // which is why the total is 2 and not 1.
  app.StepSeconds(0.3);
  popup->StartHide();
  app.Step();
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(PopupTest, EveryTextIsTranslated) {
  auto& m = app.scene().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
  auto table = std::make_shared<LocalizationData>();
  for (const char* key : {"提示", "消息", "确定", "取消"}) {
    LocalizationEntry e;
    e.chineseKey = key;
    // Only the second of the five slots is filled, so an "en:" text can come from nowhere but the
    // English one.
    e.translations = {"", std::string("en:") + key, "", "", ""};
    table->AddEntry(e);
  }
  m.SetLocalizationData(table);
  m.SetCurrentLanguage(LanguageType::English);
  // The two-button form is used because it passes all four kinds of text through translation:
  // title, message and both captions.
  popup->Show("提示", "消息", "确定", {}, "取消", {});
  EXPECT_EQ(popup->titleText->text(), "en:提示");
  EXPECT_EQ(popup->messageText->text(), "en:消息");
  EXPECT_EQ(Caption(*ok), "en:确定");
  EXPECT_EQ(Caption(*cancel), "en:取消");
}

}  // namespace
