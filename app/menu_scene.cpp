// Builds the menu scene "main" the way the menu was authored: the application objects kept
// across scenes (created on the first visit, re-wired to this scene's panels on later ones), the
// main menu, its panels and the components that drive them.
//
// Sections: helpers, the kept application objects, the menu screen, the panels, the wiring.
#include "app/menu_scene.h"

#include "app/map_files_window.h"
#include "app/online_debug_window.h"
#include "app/mod_debug_window.h"
#include "app/panel_stack.h"

#include <cmath>
#include <string>
#include <vector>

#include "ai/zombies/zombie_props.h"
#include "economy/achievement_manager.h"
#include "economy/achievement_notifier_ui.h"
#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/lottery.h"
#include "economy/store/item_model.h"
#include "economy/wallets.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/paths.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/widgets.h"
#include "mapeditor/map_file_handler.h"
#include "mapeditor/map_list_item_ui.h"
#include "mapeditor/map_manager.h"
#include "mapeditor/purchased_map_saver.h"
#include "match/aus.h"
#include "match/loading.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"
#include "match/session/configuration.h"
#include "match/settlement.h"
#include "online/cdk.h"
#include "online/cdk_input_ui.h"
#include "online/cdk_manager.h"
#include "online/internal_testing.h"
#include "online/map_network_manager.h"
#include "online/mods/mod_list_ui.h"
#include "online/online_map_manager.h"
#include "online/mods/mod_ui.h"
#include "online/message_network_manager.h"
#include "online/ranking.h"
#include "persistence/file_manager.h"
#include "persistence/permission_manager.h"
#include "persistence/platform/example.h"
#include "persistence/platform/privacy_texts.h"
#include "persistence/platform/sdk_management.h"
#include "persistence/platform/tap_sdk_compliance.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"
#include "ui/popup.h"

namespace app {
namespace {

using namespace engine;

constexpr Color kBackground{0.06f, 0.08f, 0.12f, 1};
constexpr Color kTopBar{0, 0, 0, 0.55f};
constexpr Color kGold{1, 0.78f, 0.2f, 1};
constexpr Color kStart{0.95f, 0.55f, 0.12f, 1};
constexpr Color kDim{0, 0, 0, 0.6f};
constexpr Color kClear{0, 0, 0, 0};
constexpr Vector2 kDialogSize{1000, 640};
constexpr float kToastSeconds = 2;
// Bar sizes are in canvas units, the unit SafeAreaFitter converts the screen's insets into before
// it adds the height.
constexpr float kBarHeight = 100;
constexpr float kBarMargin = 30;

// The toast's authored animation: it shows for a while after every enable, then hides.
class ToastLife : public Component {
 public:
  // The wait hangs on the enable and not on the text: changing the words of a toast that is
  // already up starts no new wait.
  void OnEnable() override { StartRoutine(Run()); }

 private:
  Routine Run() {
    co_await WaitRealtime(kToastSeconds);
    // Hiding the whole object, and not just its text, is what arms the toast again: the next
    // SetActive(true) counts as an enable and starts a new wait.
    gameObject().SetActive(false);
  }
};

// Keeps a bar stretched along the top of the screen inside the safe area (in canvas units).
class SafeAreaFitter : public Component {
 public:
  float height = 100;

  // Recomputes the bar's offsets from the screen insets. It expects anchors along the parent's top
  // edge, as BuildTopBar sets them, because the offsets are measured from that edge. With a scale
  // of 0.5, a top inset of 40 and a height of 100, the bar's top lies at -80 and its bottom at
  // -180: still 100 units high, but 80 below the screen's top.
  void LateUpdate() override {
    auto* rt = GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    if (!canvas) return;
    const ScreenInsets insets = Screen::safeAreaInsets();
    // The insets are divided by this scale, so a canvas that reports zero or less counts as 1 here
    // and the division stays defined.
    const float scale = canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1;
    // The rectangle is written only when the insets or the scale changed, so a steady screen costs
    // one comparison a frame and the offsets are not set again for nothing.
    if (insets == applied_ && scale == scale_) return;
    applied_ = insets;
    scale_ = scale;
    rt->SetOffsetMin({insets.left / scale, -insets.top / scale - height});
    rt->SetOffsetMax({-insets.right / scale, -insets.top / scale});
  }

 private:
  ScreenInsets applied_;
  // Zero can never equal the scale computed in LateUpdate, which is above zero there, so the first
  // pass with a canvas writes the offsets even when all insets are zero.
  float scale_ = 0;
};

// The player's level number beside "等级" (the level system's own label shows the progress).
class LevelNumber : public Component {
 public:
  Ref<LevelSystem> levels;
  Ref<Text> text;

  // Polls the level and touches the label only on a change. Both references are checked on each
  // pass, so the component idles quietly when the level system or the label is gone.
  void Update() override {
    LevelSystem* l = levels.get();
    Text* t = text.get();
    if (!l || !t || l->currentLevel == shown_) return;
    shown_ = l->currentLevel;
    t->SetText(std::to_string(shown_));
  }

 private:
  // No level from zero upwards equals -1, so the first Update replaces the label's placeholder
  // even when the player is at level 0.
  int shown_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Helpers

// The label translates itself and follows language changes.
Text& Localized(Text& text) {
  // No key is passed along: the text must already hold its key when it comes here. Names typed by
  // players and values from a server belong in a plain text or in Value, not here.
  text.gameObject().AddComponent<LocalizedText>();
  return text;
}

// The key doubles as the first text of the label, so it must be an entry for the language table
// and not a finished, composed sentence.
Text& Label(Transform& parent, std::string name, std::string key, int size, Vector2 at, Vector2 box,
            TextAnchor align = TextAnchor::MiddleCenter) {
  Text& t = UiFactory::CreateText(parent, std::move(name), std::move(key), size, align);
  UiFactory::Place(t.gameObject(), at, box);
  return Localized(t);
}

// Builds a button, then restyles the caption the factory put into it. The returned button has no
// click handler yet: either the caller adds one with OnClick or a component receives the button
// through one of its fields.
Button& MenuButton(Transform& parent, std::string name, std::string key, Vector2 at, Vector2 box,
                   Color color = UiStyle::kButton, int fontSize = 40) {
  Button& b = UiFactory::CreateButton(parent, std::move(name), std::move(key));
  UiFactory::Place(b.gameObject(), at, box);
  if (auto* image = b.GetComponent<Image>()) image->color = color;
  // The caption is looked up by the child name "Text". If that child is missing, the button still
  // works but gets neither the font size nor the translation.
  if (Transform* label = b.transform().Find("Text"))
    if (auto* text = label->gameObject().GetComponent<Text>()) {
      text->fontSize = fontSize;
      Localized(*text);
    }
  return b;
}

// A full-screen dimmer that takes every pointer, with a centred dialog on it.
GameObject& Dialog(Transform& canvas, std::string name, std::string titleKey, Vector2 size = kDialogSize) {
  // The returned object is the dimmer, so switching it on or off shows or hides the box with it.
  // Content belongs in the box, reached with BoxOf. The title hangs from the box's top edge and
  // leaves 40 units free on each side: a box 1000 wide gets a title 920 wide.
  Image& dim = UiFactory::CreateImage(canvas, std::move(name), kDim);
  dim.GetComponent<RectTransform>()->Stretch();
  Image& box = UiFactory::CreatePanel(dim.transform(), "Box");
  UiFactory::Place(box.gameObject(), {0, 0}, size);
  Text& title = UiFactory::CreateText(box.transform(), "Title", std::move(titleKey), 52);
  UiFactory::Place(title.gameObject(), {0, -60}, {size.x - 80, 80}, {0.5f, 1});
  Localized(title);
  // The marker makes the dialog count for the PanelStack, which shows the topmost covering panel
  // alone. A dialog built later on the same canvas lies in front of an earlier one, so the order
  // of the build calls matters.
  dim.gameObject().AddComponent<CoveringPanel>();
  // A dialog is born hidden, so a component added to it or to its box afterwards does not wake
  // until the dialog is first shown. By then the builder has long filled its fields.
  dim.gameObject().SetActive(false);
  return dim.gameObject();
}

// Works on objects made by Dialog only: the child is found by the name "Box" and used without a
// check, so renaming it there breaks each panel builder.
Transform& BoxOf(GameObject& dialog) { return *dialog.transform().Find("Box"); }

// The owner goes to the listener list together with the callback. Callers name a component of this
// scene as owner and may capture scene objects by reference; a callback that has to outlive them
// needs a Ref that it checks itself.
template <class F>
void OnClick(Button& b, Component& owner, F fn) {
  b.onClick.AddListener(owner, std::move(fn));
}

// Adds a component to an inactive object so that its Awake sees the fields `wire` sets.
template <class T, class F>
T& AddWired(GameObject& go, F wire) {
  // The earlier state is remembered and restored, so an object that was hidden, such as the gift
  // code panel, stays hidden and its component wakes later. On an object that already carries
  // components, the whole object goes off and on again: the second call on "Platform" does this to
  // the SDKManagement added just before.
  const bool active = go.activeSelf();
  go.SetActive(false);
  T& c = go.AddComponent<T>();
  wire(c);
  go.SetActive(active);
  return c;
}

// A missing or unreadable file costs a warning and yields a null clip, so the menu still opens,
// without that sound.
AudioClipPtr LoadSound(const char* file) {
  auto clip = AudioClip::Load(Paths::AssetsPath() / "sounds" / file);
  if (!clip) {
    Log::Warning(std::string("界面音效缺失: ") + file);
    return nullptr;
  }
  return *clip;
}

// A small language badge: a field with a mark in its middle (a disc or a cross).
std::shared_ptr<Texture> Badge(Color field, Color mark, bool cross) {
  // The half pixel puts the centre between the two middle pixels: columns 23 and 24 get dx -0.5
  // and 0.5, so the mark is symmetric in an image of even size. A cross takes the offsets -2.5 to
  // 2.5 and has arms 6 pixels thick; a disc has a radius of 8 and is 16 pixels across.
  constexpr int kW = 48, kH = 32;
  auto t = std::make_shared<Texture2D>(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float dx = x - kW / 2.0f + 0.5f, dy = y - kH / 2.0f + 0.5f;
      const bool onMark = cross ? (std::abs(dx) < 3 || std::abs(dy) < 3) : dx * dx + dy * dy < 64;
      t->SetPixel(x, y, onMark ? mark : field);
    }
  t->Apply();
  return t;
}

// ---------------------------------------------------------------------------------------------
// The kept application objects

// One of a kind for the whole run.
template <class T>
void KeepOne(Scene& scene, const char* name) {
  // Inactive objects are searched too, so a holder that is switched off for the moment does not
  // get a twin. On a later visit the function ends here and the existing component keeps its
  // state.
  if (scene.FindObjectOfType<T>(/*includeInactive=*/true)) return;
  GameObject& go = scene.CreateObject(name);
  // The object is marked as kept before the component is added, so the component already wakes on
  // an object that survives scene changes.
  scene.DontDestroyOnLoad(go);
  go.AddComponent<T>();
}

// Each part is created only if it does not exist yet, which lets this run on each visit to the
// menu. KeepOne marks its objects as kept; for aus, configuration, LocalizationManager and
// CoinManager nothing is marked here.
void BuildApplicationObjects(Scene& scene) {
  if (!aus::instance) {
    GameObject& go = scene.CreateObject("aus");
    auto& source = go.AddComponent<AudioSource>();
    // The source has no sound of its own to start with; it is handed to aus, which gets the clips
    // as separate fields.
    source.playOnAwake = false;
    aus& a = go.AddComponent<aus>();
    a.audioSource = source;
    a.clickSound = LoadSound("click.wav");
    a.buySound = LoadSound("buy.wav");
    a.failSound = LoadSound("fail.wav");
    a.successSound = LoadSound("success.wav");
  }
  if (!configuration::instance) scene.CreateObject("configuration").AddComponent<configuration>();
  if (!LocalizationManager::Instance) {
    LocalizationManager& l = scene.CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
    constexpr Color kWhite{0.95f, 0.95f, 0.95f, 1};
    // The badges are drawn in code, so no image files are needed for them. The list goes by
    // position: a badge inserted in the middle shifts the index of those behind it.
    l.flagTextures = {Badge({0.85f, 0.12f, 0.1f, 1}, kGold, false), Badge({0.12f, 0.2f, 0.55f, 1}, kWhite, true),
                      Badge({0.1f, 0.45f, 0.35f, 1}, kWhite, false), Badge(kWhite, {0.8f, 0.1f, 0.2f, 1}, false),
                      Badge(kWhite, {0.15f, 0.3f, 0.7f, 1}, true)};
  }
  if (!CoinManager::Instance) scene.CreateObject("CoinManager").AddComponent<CoinManager>();
  // Every wallet beside it, so that a settlement's record can be paid at any menu start.
  KeepOne<DiamondManager>(scene, "DiamondManager");
  // BuildLottery looks for this wallet's Instance and connects the ticket label only if it is
  // there, so this has to run before the lottery panel is built.
  KeepOne<TicketManager>(scene, "TicketManager");
  KeepOne<CurrencyManager>(scene, "CurrencyManager");
  KeepOne<AchievementPointManager>(scene, "AchievementPointManager");
  KeepOne<FileManager>(scene, "FileManager");
}

// ---------------------------------------------------------------------------------------------
// The menu screen

struct MenuParts {
  main* menu = nullptr;
  Transform* canvas = nullptr;
  Transform* overlay = nullptr;
};

// Everything hangs under the stretched background image, in drawing order: the skyline first, then
// the ground, the title's shadow and the title on top.
void BuildBackdrop(Transform& canvas) {
  Image& bg = UiFactory::CreateImage(canvas, "Background", kBackground);
  bg.GetComponent<RectTransform>()->Stretch();
  // A blocky skyline behind the title, the game's look in a few rectangles.
  const float heights[] = {180, 260, 140, 320, 220, 380, 160, 280, 200, 340, 150, 240};
  for (int i = 0; i < 22; ++i) {
    // 7 and 12 share no factor, so the index walks through all twelve heights before one repeats:
    // 0, 7, 2, 9, 4, 11 and so on. The first blocks are 180, 280, 140 and 340 high, which looks
    // irregular without random numbers and is the same on each visit.
    const float h = heights[(i * 7) % 12];
    Image& block = UiFactory::CreateImage(bg.transform(), "Block" + std::to_string(i),
                                          i % 2 ? Color{0.13f, 0.18f, 0.28f, 1} : Color{0.16f, 0.22f, 0.33f, 1});
    // The 22 blocks run from x -945 to 945, centred on the screen, and a width of 84 in steps of
    // 90 leaves gaps of 6. Half the height plus 120 stands each block on the ground's upper edge:
    // a block of 180 has its centre at 210 and spans 120 to 300.
    UiFactory::Place(block.gameObject(), {i * 90.0f - 945, h / 2 + 120}, {84, h}, {0.5f, 0});
  }
  Image& ground = UiFactory::CreateImage(bg.transform(), "Ground", {0.2f, 0.32f, 0.18f, 1});
  RectTransform& groundRect = UiFactory::Place(ground.gameObject(), {0, 60}, {0, 120}, {0.5f, 0});
  groundRect.SetAnchors({0, 0}, {1, 0});  // edge to edge on every screen
  // With the anchors at both lower corners, the width here is an addition to the parent's width,
  // so 0 means exactly as wide as the screen. The height is still absolute, as the anchors
  // coincide vertically.
  groundRect.SetSizeDelta({0, 120});
  // The shadow is the same text, created before the title so that it is drawn behind it, and set 6
  // units to the right and 6 down. It must be translated as well, or it would keep the old words
  // after a change of language.
  Text& shadow = UiFactory::CreateText(bg.transform(), "TitleShadow", "方块枪战", 130);
  UiFactory::Place(shadow.gameObject(), {426, 114}, {1100, 180});
  shadow.color = {0, 0, 0, 0.6f};
  Localized(shadow);
  Text& title = Label(bg.transform(), "Title", "方块枪战", 130, {420, 120}, {1100, 180});
  title.color = kGold;
  // The version string is left out of the translation, as it is no key of the language table.
  Text& version = UiFactory::CreateText(bg.transform(), "Version", "v" + std::string(Application::version()), 24,
                                        TextAnchor::MiddleRight);
  UiFactory::Place(version.gameObject(), {-30, 20}, {300, 40}, {1, 0}, {1, 0});
  version.color = UiStyle::kHint;
}

// A row of widgets sized by their content, anchored to one side of the bar.
Transform& BarGroup(Transform& bar, std::string name, float side) {
  // The side, 0 for left or 1 for right, serves as both anchor and pivot, so the group grows from
  // its edge towards the middle. The margin changes its sign with the side. The width starts at 0
  // because the ContentSizeFitter takes it from the children.
  GameObject& go = UiFactory::CreateObject(bar, std::move(name));
  UiFactory::Place(go, {side < 0.5f ? kBarMargin : -kBarMargin, 0}, {0, 80}, {side, 0.5f}, {side, 0.5f});
  auto& row = go.AddComponent<HorizontalLayoutGroup>();
  row.spacing = 16;
  row.childAlignment = side < 0.5f ? TextAnchor::MiddleLeft : TextAnchor::MiddleRight;
  // The children keep the heights they were given, such as 28 for the level bar and 64 for the
  // dropdown. Without these settings the row could stretch them to its own 80.
  row.childControlHeight = false;
  row.childForceExpandWidth = false;
  row.childForceExpandHeight = false;
  go.AddComponent<ContentSizeFitter>().horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  return go.transform();
}

// Gives a widget a fixed size inside a bar group. The row's layout goes by the preferred width,
// while the height comes from the size delta, as the row does not control heights.
template <class W>
W& Sized(W& widget, float width, float height) {
  RectTransform::Ensure(widget.gameObject()).SetSizeDelta({width, height});
  widget.gameObject().template AddComponent<LayoutElement>().preferredWidth = width;
  return widget;
}

// The box has no width of its own. The text may overflow instead of wrapping at zero width, and
// the group measures the words themselves, so a longer number or translation pushes its neighbours
// along.
Text& BarText(Transform& row, std::string name, std::string text, int size) {
  Text& t = UiFactory::CreateText(row, std::move(name), std::move(text), size, TextAnchor::MiddleLeft);
  UiFactory::Place(t.gameObject(), {0, 0}, {0, 60});
  t.horizontalOverflow = HorizontalWrapMode::Overflow;
  return t;
}

// The top bar spans the screen's width inside the safe area: the player's id and level at the
// left edge, the coins and the language at the right, each group as wide as its content.
void BuildTopBar(main& menu, Transform& canvas, Scene& scene) {
  Image& bar = UiFactory::CreateImage(canvas, "TopBar", kTopBar);
  RectTransform& rt = UiFactory::Place(bar.gameObject(), {0, 0}, {0, kBarHeight}, {0.5f, 1}, {0.5f, 1});
  // Place first pins the bar to the top centre; these anchors then span it over the full width.
  // SafeAreaFitter relies on them and takes over the offsets from its first LateUpdate on, so the
  // same height is passed to both.
  rt.SetAnchors({0, 1}, {1, 1});
  rt.SetSizeDelta({0, kBarHeight});
  bar.gameObject().AddComponent<SafeAreaFitter>().height = kBarHeight;

  Transform& player = BarGroup(bar.transform(), "Player", 0);
  Localized(BarText(player, "IdLabel", "玩家ID", 30));
  menu.T = BarText(player, "PlayerId", "", 30);
  Localized(BarText(player, "LevelLabel", "等级", 30));
  Text& level = BarText(player, "Level", "0", 30);
  level.color = kGold;
  Image& levelBack = Sized(UiFactory::CreateImage(player, "LevelBar", UiStyle::kControl), 220, 28);
  Image& levelFill = UiFactory::CreateImage(levelBack.transform(), "Fill", UiStyle::kAccent);
  levelFill.GetComponent<RectTransform>()->Stretch();
  levelFill.type = Image::Type::Filled;
  Text& progress = BarText(player, "LevelValue", "0", 28);
  // This level system belongs to the scene and is made anew on each visit. AddWired hands it the
  // bar and the label before it wakes. It has to exist before BuildMessages adds the settlement
  // that pays out experience.
  LevelSystem& levels = AddWired<LevelSystem>(scene.CreateObject("LevelSystem"), [&](LevelSystem& l) {
    l.LevelValueImage = levelFill;
    l.LevelValueText = progress;
  });
  // The component sits on the bar, so it does not update while the bar is hidden; after the bar
  // appears, its first Update fills in the current level.
  LevelNumber& number = bar.gameObject().AddComponent<LevelNumber>();
  number.levels = levels;
  number.text = level;

  Transform& wallet = BarGroup(bar.transform(), "Wallet", 1);
  Sized(UiFactory::CreateImage(wallet, "CoinIcon", kGold), 40, 40);
  Text& coins = BarText(wallet, "Coins", "0", 32);
  coins.color = kGold;
  menu.coinText = coins;
  RawImage& flag = Sized(UiFactory::CreateRawImage(wallet, "Flag"), 60, 40);
  Dropdown& language = Sized(UiFactory::CreateDropdown(wallet, "LanguageDropdown", {"简体中文"}), 240, 64);
  menu.languageDropdown = language;
  menu.flagImage = flag;
  // The bar is handed over switched off, like the main buttons, and it is up to the menu to show
  // the two.
  bar.gameObject().SetActive(false);
  menu.openingSecond = bar.gameObject();
}

void BuildMainButtons(main& menu, Transform& canvas) {
  // Later builders look this column up by its name, and the map button by the path
  // "MainButtons/MapButton". Renaming either one here means changing those lookups too.
  GameObject& column = UiFactory::CreateObject(canvas, "MainButtons");
  UiFactory::Place(column, {-560, -60}, {520, 760});
  Transform& c = column.transform();
  OnClick(MenuButton(c, "StartButton", "开始游戏", {0, 200}, {480, 130}, kStart, 56), menu, [&menu] { menu.Play(); });
  OnClick(MenuButton(c, "MapButton", "地图", {0, 40}, {480, 100}), menu, [&menu] { menu.ShowMapPlan(); });
  OnClick(MenuButton(c, "LotteryButton", "抽奖", {0, -90}, {480, 100}), menu, [&menu] { menu.OpenLottery(); });
  // The gap between the lottery button at -90 and this one at -340 is filled by BuildAccountPanel,
  // which puts its button at -220. That one spans -270 to -170 and so touches neither neighbour.
  OnClick(MenuButton(c, "ModButton", "MOD", {0, -340}, {480, 90}, UiStyle::kControl), menu, [&menu] { menu.ShowModUI(); });
  column.AddComponent<Animator>();
  column.SetActive(false);
  menu.openingFirst = column;
}

// ---------------------------------------------------------------------------------------------
// The panels

void BuildModePanel(main& menu, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "ModePanel", "选择模式", {1100, 720});
  Transform& box = BoxOf(panel);
  struct Mode {
    const char* name;
    const char* key;
    Vector2 at;
    int scene;
  };
  // The scene index travels with each button: a press does not load the scene but passes the index
  // to ShowDifficultySelection, and the match follows from the choice made there.
  const Mode modes[] = {{"TeamButton", "团队竞技", {-250, 130}, main::kTeamDeathmatchScene},
                        {"DeathmatchButton", "个人竞技", {250, 130}, main::kDeathmatchScene},
                        {"CaptureButton", "占领模式", {-250, -20}, main::kCapturePointScene},
                        {"ZombieButton", "僵尸模式", {250, -20}, main::kZombieScene}};
  for (const Mode& m : modes) {
    // The index is copied for the callback. The array is a local of this function, so a captured
    // reference to its entry would dangle by the time the button is pressed.
    const int scene = m.scene;
    OnClick(MenuButton(box, m.name, m.key, m.at, {440, 120}), menu,
            [&menu, scene] { menu.ShowDifficultySelection(scene); });
  }
  OnClick(MenuButton(box, "KnifeButton", "刀战", {0, -160}, {440, 100}, UiStyle::kControl), menu,
          [&menu] { menu.KnifeMode(); });
  OnClick(MenuButton(box, "BackButton", "返回", {0, -280}, {300, 80}, UiStyle::kControl, 34), menu,
          [&menu] { menu.HideModeSelection(); });
  menu.modePanel = panel;
}

void BuildDifficultyPanel(main& menu, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "DifficultyPanel", "选择难度", {900, 640});
  Transform& box = BoxOf(panel);
  const char* keys[] = {"简单", "普通", "困难"};
  // The loop index is the difficulty handed to the menu: 0 easy, 1 normal, 2 hard. The rows lie at
  // y 130, 10 and -110, and buttons 100 high leave 20 between them. The index is captured by
  // value, as the loop variable is gone when a press arrives.
  for (int d = 0; d < 3; ++d) {
    Button& b = MenuButton(box, std::string("Difficulty") + std::to_string(d), keys[d], {0, 130 - 120.0f * d},
                           {440, 100});
    OnClick(b, menu, [&menu, d] { menu.DifficultySelectionClick(d); });
    // The menu receives the normal and the hard button as objects of their own; the easy one is
    // not handed over.
    if (d == 1) menu.normalButton = b.gameObject();
    if (d == 2) menu.hardButton = b.gameObject();
  }
  OnClick(MenuButton(box, "BackButton", "返回", {0, -250}, {300, 80}, UiStyle::kControl, 34), menu,
          [&menu] { menu.HideDifficultySelection(); });
  menu.difficultyPanel = panel;
}

void BuildZombieSupplies(main& menu, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "ZombieProps", "僵尸模式补给", {1100, 760});
  Transform& box = BoxOf(panel);
  GameObject& rows = UiFactory::CreateObject(box, "Container");
  UiFactory::Place(rows, {0, 20}, {1000, 460});
  // This second dialog is created after the supplies panel, so it lies in front when it opens over
  // it.
  GameObject& difficulty = Dialog(canvas, "DifficultySelectionZombie", "选择难度", {900, 640});
  // The component lives on the hidden supplies panel, so it wakes with the first opening, when the
  // container and the difficulty dialog below have been set.
  ZombieProps& props = panel.AddComponent<ZombieProps>();
  props.container = rows;
  props.difficultySelectionZombie = difficulty;
  OnClick(MenuButton(box, "StartButton", "开始", {-170, -290}, {300, 90}, kStart), props, [&props] { props.Player(); });
  // The panel variable is itself a reference, so capturing it by reference refers to the scene
  // object and not to a local of this function. The callback stays usable after the builder
  // returns, for as long as the panel exists.
  OnClick(MenuButton(box, "BackButton", "返回", {170, -290}, {300, 90}, UiStyle::kControl), menu, [&panel] {
    aus::Click();
    panel.SetActive(false);
  });
  Transform& dbox = BoxOf(difficulty);
  const char* keys[] = {"简单", "普通", "困难"};
  for (int d = 0; d < 3; ++d)
    OnClick(MenuButton(dbox, std::string("Difficulty") + std::to_string(d), keys[d], {0, 130 - 120.0f * d}, {440, 100}),
            props, [&props, d] { props.DifficultySelectionZombieClick(d); });
  OnClick(MenuButton(dbox, "BackButton", "返回", {0, -250}, {300, 80}, UiStyle::kControl, 34), props,
          [&props] { props.HideDifficultySelectionZombie(); });
  menu.zombieProps = props;
}

// A value shown as it is (a map's name or author is not looked up in the language table).
Text& Value(Transform& parent, std::string name, int size, Vector2 at, Vector2 box,
            TextAnchor align = TextAnchor::MiddleLeft) {
  Text& t = UiFactory::CreateText(parent, std::move(name), "", size, align);
  UiFactory::Place(t.gameObject(), at, box);
  return t;
}

InputField& NameField(Transform& box, std::string hint, float y) {
  InputField& field = UiFactory::CreateInputField(box, "NameInput", std::move(hint));
  UiFactory::Place(field.gameObject(), {0, y}, {700, 80});
  return field;
}

// A dialog's two answers side by side, the confirming one on the left.
void Answers(Transform& box, std::string confirmKey, float y, Ref<Button>& confirm, Ref<Button>& cancel) {
  // The buttons are only created and stored in the owner's fields; no handler is attached here.
  // The component that owns the two fields has to listen to them itself.
  confirm = MenuButton(box, "ConfirmButton", std::move(confirmKey), {-170, y}, {280, 90});
  cancel = MenuButton(box, "CancelButton", "取消", {170, y}, {280, 90}, UiStyle::kControl);
}

// The list's "暂无地图" shows only while the list has no entry.
class EmptyListHint : public Component {
 public:
  Ref<GameObject> content;
  Ref<GameObject> hint;

  // This sits on the panel and not on the hint, because a component on the hidden hint would get
  // no updates and could not bring it back. Running late in the frame, it sees the rows that the
  // Update calls added or removed.
  void LateUpdate() override {
    if (GameObject* c = content.get())
      if (GameObject* h = hint.get()) h->SetActive(c->transform().childCount() == 0);
  }
};

// One list entry: a button with its cover, labels and state colours (a MapListItemUI).
GameObject& MapListEntry(Transform& container) {
  // Handed to MapManager as a function in place of a stored prefab: each call builds one complete
  // row under the given container and returns it for the manager to fill.
  Button& entry = UiFactory::CreateButton(container, "MapItem", "");
  // The factory's own caption is removed because the row has its separate columns; left in, it
  // would lie across them.
  if (Transform* label = entry.transform().Find("Text")) engine::Destroy(label->gameObject());
  UiFactory::Place(entry.gameObject(), {0, 0}, {1120, 90});
  LayoutElement& size = entry.gameObject().AddComponent<LayoutElement>();
  // The list's layout stacks rows by preferred height; the position and width given to Place are
  // no more than a start.
  size.preferredHeight = 90;
  Transform& t = entry.transform();
  MapListItemUI& item = entry.gameObject().AddComponent<MapListItemUI>();
  item.backgroundImage = entry.GetComponent<Image>();
  item.clickButton = entry;
  item.normalColor = UiStyle::kControl;
  item.selectedColor = {0.30f, 0.34f, 0.52f, 1};
  item.hoverColor = item.highlightColor = {0.26f, 0.29f, 0.42f, 1};
  if (auto* image = entry.GetComponent<Image>()) image->color = item.normalColor;
  RawImage& cover = UiFactory::CreateRawImage(t, "Cover");
  UiFactory::Place(cover.gameObject(), {-515, 0}, {80, 80});
  // The picture must not catch the pointer, otherwise a press on the cover would miss the button
  // of the row beneath it.
  cover.raycastTarget = false;
  item.coverImage = cover;
  Image& noCover = UiFactory::CreateImage(t, "NoCover", UiStyle::kHint);  // a plain mark: 500 rows stay cheap
  UiFactory::Place(noCover.gameObject(), {-515, 0}, {60, 60});
  noCover.raycastTarget = false;
  item.noCoverIcon = noCover.gameObject();
  // The columns are cut from a row 1120 wide, so x runs from -560 to 560. The name spans -465 to
  // -195, the mode -195 to -45, the author -35 to 115, the size 125 to 245, the time 250 to 440
  // and the last column 445 to 555. Widening one column means moving those after it.
  item.mapNameText = Value(t, "MapName", 32, {-330, 0}, {270, 80});
  item.mapModeText = Value(t, "MapMode", 26, {-120, 0}, {150, 80});
  item.authorNameText = Value(t, "MapAuthor", 26, {40, 0}, {150, 80});
  item.fileSizeText = Value(t, "MapSize", 26, {185, 0}, {120, 80});
  item.createTimeText = Value(t, "MapCreateTime", 20, {345, 0}, {190, 80});
  item.isPublicText = Value(t, "IsPublic", 22, {500, 10}, {110, 36});
  item.downloadCountText = Value(t, "DownloadCount", 22, {500, -24}, {110, 36});
  return entry.gameObject();
}

// Builds the library's list and its dialogs and stores them in one MapManager. The buttons get no
// handlers here: the manager finds them in its fields. The detail, purchase, create, rename,
// introduction and delete dialogs come after the list, so they open in front of it.
void BuildMapLibrary(Scene& scene, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "MapListPanel", "地图库", {1300, 820});
  Transform& box = BoxOf(panel);
  ScrollRect& list = UiFactory::CreateScrollView(box, "MapList", true, 8);
  UiFactory::Place(list.gameObject(), {0, 10}, {1160, 520});
  Text& empty = Label(box, "Empty", "暂无地图", 36, {0, 0}, {600, 60});
  empty.color = UiStyle::kHint;
  EmptyListHint& hint = panel.AddComponent<EmptyListHint>();
  hint.content = list.content->gameObject();
  hint.hint = empty.gameObject();
  // The component is added to an active object without AddWired, so its fields are filled after it
  // has woken. Whatever reads them has to run later than its Awake.
  MapManager& maps = scene.CreateObject("MapManager").AddComponent<MapManager>();
  maps.mapListPanel = panel;
  maps.mapListContent = list.content->gameObject();
  // The function itself is stored, not a finished row, so nothing is built until the manager asks
  // for an entry.
  maps.mapItemPrefab = MapListEntry;
  maps.createNewMapButton = MenuButton(box, "CreateButton", "新建地图", {-500, -340}, {220, 80}, UiStyle::kButton, 34);
  maps.importMapButton = MenuButton(box, "ImportButton", "导入", {-250, -340}, {220, 80}, UiStyle::kControl, 34);
  maps.refreshButton = MenuButton(box, "RefreshButton", "刷新", {0, -340}, {220, 80}, UiStyle::kControl, 34);
  maps.renameDeleteButton = MenuButton(box, "DeleteAllButton", "删除全部", {250, -340}, {220, 80}, UiStyle::kControl, 34);
  maps.closeButton = MenuButton(box, "CloseButton", "关闭", {500, -340}, {220, 80}, UiStyle::kControl, 34);
  maps.localMapsButton = MenuButton(box, "LocalButton", "本地地图", {-420, 305}, {240, 70}, UiStyle::kControl, 30);
  maps.onlineMapsButton = MenuButton(box, "OnlineButton", "在线地图", {420, 305}, {240, 70}, UiStyle::kControl, 30);
  maps.introduceButton = MenuButton(box, "IntroduceButton", "说明", {-560, 370}, {140, 56}, UiStyle::kControl, 28);

  GameObject& detail = Dialog(canvas, "MapDetailPanel", "地图详情", {1200, 780});
  Transform& d = BoxOf(detail);
  maps.mapDetailPanel = detail;
  const char* const fields[] = {"名称", "模式", "作者", "公开", "等级"};
  // Three arrays run in parallel: caption, target field and object name share one index. An entry
  // added to or moved in one of them must be changed in all three, and the loop's count of 5 with
  // them. Row i lies at 200 - 70 * i, so the level row with i = 4 is at -80.
  Ref<Text>* values[] = {&maps.mapNameText, &maps.mapModeText, &maps.authorNameText, &maps.isPublicText, &maps.levelText};
  const char* const names[] = {"Name", "Mode", "Author", "Public", "Level"};
  for (int i = 0; i < 5; ++i) {
    const float y = 200 - 70.0f * i;
    Label(d, std::string(names[i]) + "Label", fields[i], 32, {-420, y}, {160, 60}, TextAnchor::MiddleRight);
    *values[i] = Value(d, names[i], 32, {-120, y}, {420, 60});
  }
  RawImage& cover = UiFactory::CreateRawImage(d, "Cover");
  UiFactory::Place(cover.gameObject(), {340, 100}, {256, 256});
  maps.mapImage = cover;
  // This fills the same rectangle as the cover image, so either of the two can stand in the
  // other's place without moving anything.
  maps.noMapImage = Label(d, "NoCover", "暂无封面", 30, {340, 100}, {256, 256}).gameObject();
  struct Action {
    const char* name;
    const char* key;
    Vector2 at;
    Ref<Button>* field;
  };
  // Upload and download share the slot at {140, -260}. They are alternatives, and when both are
  // active the one created later covers the other. Which one shows is left to the manager.
  const Action actions[] = {{"LoadButton", "开始游戏", {-420, -150}, &maps.loadMapButton},
                            {"EditButton", "编辑", {-140, -150}, &maps.editMapButton},
                            {"CopyButton", "复制", {140, -150}, &maps.copyMapButton},
                            {"RenameButton", "重命名", {420, -150}, &maps.renameMapButton},
                            {"ExportButton", "导出", {-420, -260}, &maps.exportMapButton},
                            {"DeleteButton", "删除", {-140, -260}, &maps.deleteMapButton},
                            {"UploadButton", "上传", {140, -260}, &maps.uploadMapButton},
                            {"DownloadButton", "下载", {140, -260}, &maps.downloadMapButton},
                            {"CloseButton", "关闭", {420, -260}, &maps.closeDetailButton}};
  for (const Action& a : actions) *a.field = MenuButton(d, a.name, a.key, a.at, {240, 90}, UiStyle::kControl, 34);

  // This dialog has no button, so a player cannot close it. Code has to hide it again, which the
  // online browser does through hideLibraryLoading and loadOnlineMaps.
  GameObject& waiting = Dialog(canvas, "LoadingPanel", "加载中...", {700, 300});
  maps.loadingPanel = waiting;

  GameObject& purchase = Dialog(canvas, "PurchasePanel", "购买地图", {1000, 560});
  Transform& b = BoxOf(purchase);
  maps.purchasePanel = purchase;
  // The sentence is put together at run time, so it uses Value: a composed text would not be found
  // in the language table.
  maps.purchaseTipText = Value(b, "Text", 34, {0, 50}, {880, 200}, TextAnchor::MiddleCenter);
  Answers(b, "购买", -170, maps.purchaseConfirmButton, maps.purchaseCancelButton);
  maps.lookAdButton = MenuButton(b, "LookAdButton", "看广告解锁", {0, -60}, {460, 80}, kStart, 32);

  GameObject& create = Dialog(canvas, "CreateMapPanel", "新建地图", {1000, 600});
  Transform& c = BoxOf(create);
  maps.createMapPanel = create;
  maps.mapNameInput = NameField(c, "地图名称", 90);
  // The choices are read from the manager while the panel is being built; modes added to its list
  // afterwards do not show up here.
  Dropdown& mode = UiFactory::CreateDropdown(c, "ModeDropdown", maps.availableMapModes);
  UiFactory::Place(mode.gameObject(), {0, -20}, {700, 80});
  maps.mapModeDropdown = mode;
  Answers(c, "创建", -190, maps.confirmCreateButton, maps.cancelCreateButton);

  GameObject& rename = Dialog(canvas, "RenameMapPanel", "重命名地图", {1000, 500});
  Transform& r = BoxOf(rename);
  maps.renameMapPanel = rename;
  maps.renameMapInput = NameField(r, "新地图名称", 40);
  Answers(r, "确定", -150, maps.confirmRenameButton, maps.cancelRenameButton);

  GameObject& intro = Dialog(canvas, "IntroducePanel", "地图说明", {1100, 640});
  Transform& i = BoxOf(intro);
  Label(i, "Text", "在这里新建、复制、重命名和删除你的地图；导入、导出地图文件；从在线地图下载别人的地图。选择一张地图后可以开始游戏或进入编辑。", 32,
        {0, 60}, {980, 300});
  maps.introducePlan = intro;
  maps.introduceConfirmButton = MenuButton(i, "ConfirmButton", "确定", {0, -220}, {300, 90}, kStart);

  GameObject& confirm = Dialog(canvas, "ConfirmDeletePanel", "确认", {1000, 500});
  Transform& k = BoxOf(confirm);
  maps.confirmDeletePanel = confirm;
  maps.confirmDeleteText = Value(k, "Text", 34, {0, 40}, {880, 160}, TextAnchor::MiddleCenter);
  Answers(k, "确定", -150, maps.confirmDeleteButton, maps.cancelDeleteButton);
}

// The mod library of this visit (it loads the enabled mods as it wakes) and its screen, with the
// disclaimer in front of the list until the player agrees once.
void BuildModPanel(main& menu, Scene& scene, Transform& canvas) {
  scene.CreateObject("ModUi").AddComponent<ModUi>();
  // The function is static and can outlive this menu, so it captures nothing and looks up the
  // current menu on each call. Without a menu the tip is dropped.
  ModUi::showTip = [](const std::string& text) {
    if (main* m = main::Instance) m->Tip(text);
  };
  GameObject& panel = Dialog(canvas, "ModUI", "MOD", {1300, 820});
  Transform& box = BoxOf(panel);
  ScrollRect& list = UiFactory::CreateScrollView(box, "ModList", true, 8);
  UiFactory::Place(list.gameObject(), {0, 10}, {1160, 560});
  ModListUi& screen = scene.CreateObject("ModListUi").AddComponent<ModListUi>();
  screen.modList = list.content->gameObject();
  // The manager of this screen receives the button as a field and no handler is attached here,
  // unlike the close button below, which calls the menu.
  screen.importModBtn = MenuButton(box, "ImportButton", "导入", {-170, -340}, {300, 80}, kStart, 34);
  OnClick(MenuButton(box, "CloseButton", "关闭", {170, -340}, {300, 80}, UiStyle::kControl, 34), menu,
          [&menu] { menu.HideModUI(); });

  // A panel of its own after the screen: the panel stack shows only the topmost covering panel.
  GameObject& disclaimer = Dialog(canvas, "ModDisclaimer", "提示", {1000, 560});
  Transform& dbox = BoxOf(disclaimer);
  Label(dbox, "Text", ModListUi::kDisclaimerText, 34, {0, 20}, {880, 260});
  OnClick(MenuButton(dbox, "AgreeButton", "同意", {-190, -200}, {320, 90}, kStart), screen,
          [&screen] { screen.AgreeDisclaimer(); });
  OnClick(MenuButton(dbox, "RefuseButton", "拒绝", {190, -200}, {320, 90}, UiStyle::kControl), screen,
          [&screen] { screen.DisagreeDisclaimer(); });
  // The screen gets its own reference to the disclaimer, while the menu receives only the list
  // panel. Agreeing and refusing therefore go to the screen and not to the menu.
  screen.disclaimer = disclaimer;
  menu.modUI = panel;
  scene.CreateObject("ModDebugWindow").AddComponent<ModDebugWindow>().screen = screen;  // development builds only
}

void BuildLottery(main& menu, Scene& scene, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "LotteryUI", "抽奖", {1200, 760});
  Transform& box = BoxOf(panel);
  Label(box, "TicketLabel", "抽奖券", 34, {-120, 200}, {200, 60});
  Text& tickets = UiFactory::CreateText(box, "Tickets", "0", 34, TextAnchor::MiddleLeft);
  UiFactory::Place(tickets.gameObject(), {60, 200}, {200, 60});
  Text& tickets2 = UiFactory::CreateText(box, "Tickets2", "0", 34, TextAnchor::MiddleLeft);
  UiFactory::Place(tickets2.gameObject(), {60, 140}, {200, 60});
  GameObject& pool = UiFactory::CreateObject(box, "Pool");
  UiFactory::Place(pool, {0, -40}, {1000, 300});
  Lottery& lottery = pool.AddComponent<Lottery>();
  // The pool has to be in the manager's list before it wakes, hence AddWired. The same step gives
  // the menu its reference to the manager.
  AddWired<LotteryManager>(scene.CreateObject("LotteryManager"), [&](LotteryManager& m) {
    m.lotteries.push_back({lottery, pool});
    menu.lotteryManager = m;
  });
  // The wallet lives longer than the menu and may still point to the label of an earlier visit. It
  // is given the new label and told to write at once, because otherwise the placeholder would stay
  // until the next change of the balance.
  if (TicketManager* t = TicketManager::Instance) {  // the run's wallet shows on this visit's label
    t->ticketText = tickets;
    t->SetTicketText();
  }
  OnClick(MenuButton(box, "CloseButton", "关闭", {0, -300}, {300, 80}, UiStyle::kControl, 34), menu,
          [&menu] { menu.CloseLottery(); });
  // BuildAccountPanel copies this reference into its own component, so the lottery must be built
  // before the account panel.
  menu.lottery = lottery;
  menu.lotteryUI = panel;
  menu.lotteryCoinText = tickets;
  menu.lotteryCoin2Text = tickets2;
}

void BuildAccountPanel(main& menu, Transform& mainButtons, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "AccountPanel", "账号", {1000, 560});
  Transform& box = BoxOf(panel);
  Label(box, "IdLabel", "玩家ID", 32, {-340, 60}, {200, 60});
  InputField& field = UiFactory::CreateInputField(box, "UnionId", "");
  UiFactory::Place(field.gameObject(), {100, 60}, {560, 72});
  // The component sits on the box of a hidden dialog, so it wakes when the account panel is first
  // opened. Its input field and lottery are set by then.
  InternalTesting& testing = box.gameObject().AddComponent<InternalTesting>();
  testing.inputField = field;
  testing.lottery = menu.lottery;
  OnClick(MenuButton(box, "CopyButton", "复制", {-170, -150}, {300, 90}), testing, [&testing] { testing.Copy(); });
  OnClick(MenuButton(box, "CloseButton", "关闭", {170, -150}, {300, 90}, UiStyle::kControl), menu, [&panel] {
    aus::Click();
    panel.SetActive(false);
  });
  // The button is added to the main column although the panel belongs to the canvas, so the column
  // must already exist and is passed in as a parameter.
  OnClick(MenuButton(mainButtons, "AccountButton", "账号", {0, -220}, {480, 100}, UiStyle::kControl), menu, [&panel] {
    aus::Click();
    panel.SetActive(true);
  });
}

void BuildPlatformPanels(main& menu, Scene& scene, Transform& overlay) {
  GameObject& privacy = Dialog(overlay, "PrivacyPanel", std::string(PrivacyTexts::kTitle), {1400, 900});
  Transform& pbox = BoxOf(privacy);
  // The policy is composed with the contact from the build settings and shown as it is. It does
  // not go through the language table, which works with keys.
  Text& policy = UiFactory::CreateText(pbox, "PolicyText", PrivacyTexts::TapTap(BuildSettings::Current().privacyContactEmail),
                                       26, TextAnchor::UpperLeft);
  UiFactory::Place(policy.gameObject(), {0, 10}, {1280, 640});
  OnClick(MenuButton(pbox, "AgreeButton", "同意", {-220, -370}, {360, 100}, kStart), menu, [&menu] { menu.AgreePrivacy(); });
  OnClick(MenuButton(pbox, "RefuseButton", "拒绝", {220, -370}, {360, 100}, UiStyle::kControl), menu,
          [&menu] { menu.RefusePrivacy(); });
  menu.privacyPanel = privacy;

  // The only button of this dialog starts the login: there is no way to close it and go on without
  // one. The age notice below has a single button too, which just hides the notice.
  GameObject& login = Dialog(overlay, "LoginPanel", "登录", {900, 500});
  Label(BoxOf(login), "Hint", "请登录 TapTap 账号后开始游戏", 34, {0, 30}, {800, 120});
  GameObject& age = Dialog(overlay, "AgeAlertPanel", "提示", {900, 500});
  Label(BoxOf(age), "Hint", "当前用户因年龄限制无法进入游戏", 34, {0, 30}, {800, 120});

  // One object carries the platform components. Both dialogs are made beforehand, because AddWired
  // lets each component wake with its panels already in place.
  GameObject& platform = scene.CreateObject("Platform");
  AddWired<SDKManagement>(platform, [&](SDKManagement& s) { s.privacyText = policy; });
  TapSDKCompliance& compliance = AddWired<TapSDKCompliance>(platform, [&](TapSDKCompliance& c) {
    c.taptapLoginedUI = login;
    c.ageAlertUI = age;
  });
  OnClick(MenuButton(BoxOf(login), "LoginButton", "登录", {0, -160}, {360, 100}, kStart), compliance,
          [&compliance] { compliance.SetLogin(); });
  OnClick(MenuButton(BoxOf(age), "OkButton", "确定", {0, -160}, {300, 90}), compliance,
          [&compliance] { compliance.HideAgeAlertUI(); });
  menu.compliance = compliance;
  // On a later visit an instance may exist already; then no second one is added and only the
  // message function below is set again.
  if (!Example::Instance) platform.AddComponent<Example>();
  Example::tell = [](const std::string& text) {
    if (main* m = main::Instance) m->ShowMessage(text);
  };
}

void BuildPermissionPanel(Scene& scene, Transform& overlay) {
  GameObject& intro = Dialog(overlay, "PermissionIntro", "权限说明", {1000, 600});
  Transform& box = BoxOf(intro);
  Label(box, "Location", "位置权限：用于为您提供更精准的广告推荐", 30, {0, 80}, {900, 60});
  Label(box, "Device", "设备信息权限：用于广告投放优化", 30, {0, 10}, {900, 60});
  Button& confirm = MenuButton(box, "ConfirmButton", "同 意", {0, -200}, {360, 100}, kStart);
  // The manager can be older than this menu. A new one is wired before it wakes; an existing one
  // is given the panel and button of this visit, as those of the last visit went with their scene.
  PermissionManager* manager = PermissionManager::Instance;
  if (!manager) {
    manager = &AddWired<PermissionManager>(scene.CreateObject("PermissionManager"), [&](PermissionManager& p) {
      p.permissionIntroUI = intro;
      p.permissionIntroConfirmButton = confirm;
    });
  } else {
    manager->permissionIntroUI = intro;
    manager->permissionIntroConfirmButton = confirm;
  }
  Ref<PermissionManager> ref(manager);
  // This listener has no owner and instead holds a Ref that it checks on each press, so a press
  // after the manager has gone does nothing.
  confirm.onClick.AddListener([ref] {
    if (PermissionManager* p = ref.get()) p->OnIntroConfirm();
  });
}

void BuildMessages(main& menu, Scene& scene, Transform& overlay) {
  GameObject& msg = Dialog(overlay, "MsgUI", "消息", {900, 480});
  Text& msgText = UiFactory::CreateText(BoxOf(msg), "Text", "", 34);
  UiFactory::Place(msgText.gameObject(), {0, 20}, {800, 200});
  // The close button calls the same switch that the menu uses for the panel, so it toggles the
  // panel instead of plainly hiding it.
  OnClick(MenuButton(BoxOf(msg), "CloseButton", "关闭", {0, -160}, {300, 80}, UiStyle::kControl, 34), menu,
          [&menu] { menu.SwitchMessageUI(); });
  menu.msgUI = msg;
  menu.msgText = msgText;

  // The notice panel of the one-time refunds (the match's level-up panel may share it).
  GameObject& upgrade = Dialog(overlay, "UpgradeUI", "提示", {900, 480});
  Text& upgradeText = UiFactory::CreateText(BoxOf(upgrade), "Text", "", 34);
  UiFactory::Place(upgradeText.gameObject(), {0, 20}, {800, 200});
  OnClick(MenuButton(BoxOf(upgrade), "OkButton", "确定", {0, -160}, {300, 80}), menu, [&upgrade] {
    aus::Click();
    upgrade.SetActive(false);
  });
  menu.upgradeUI = upgrade;
  menu.upgradeText = upgradeText;
  // The last match's pending reward is applied on this start; a level-up shows this panel.
  AddWired<settlement>(scene.CreateObject("settlement"), [&](settlement& s) {
    s.upgradeUI = upgrade;
    s.upgradeText = upgradeText;
  });

  // A plain box without a dimmer or a button: the player cannot dismiss it, so the menu has to. It
  // still counts as a covering panel for the PanelStack.
  Image& box = UiFactory::CreatePanel(overlay, "MessageBox");
  UiFactory::Place(box.gameObject(), {0, 0}, {1100, 220});
  Text& boxText = UiFactory::CreateText(box.transform(), "Text", "", 36);
  UiFactory::Place(boxText.gameObject(), {0, 0}, {1040, 200});
  box.gameObject().AddComponent<CoveringPanel>();
  box.gameObject().SetActive(false);
  menu.messageBox = box.gameObject();
  menu.messageBoxText = boxText;

  Image& toast = UiFactory::CreatePanel(overlay, "Tip", {0, 0, 0, 0.75f});
  toast.raycastTarget = false;  // a passing note never swallows a press on what lies under it
  UiFactory::Place(toast.gameObject(), {0, 160}, {900, 90}, {0.5f, 0});
  toast.raycastTarget = false;  // a passing note: the buttons under it still take clicks
  Text& tipText = UiFactory::CreateText(toast.transform(), "Text", "", 34);
  // The text is a separate target on top of the strip, so it has to let the pointer through as
  // well, or presses on the words would still be caught.
  tipText.raycastTarget = false;
  UiFactory::Place(tipText.gameObject(), {0, 0}, {880, 80});
  // The handed-over map file's notification, at the top, clear of the buttons.
  Image& notice = UiFactory::CreatePanel(overlay, "MapImportNotification", {0, 0, 0, 0.8f});
  notice.raycastTarget = false;
  UiFactory::Place(notice.gameObject(), {0, -170}, {1000, 90}, {0.5f, 1});
  Text& noticeText = UiFactory::CreateText(notice.transform(), "Text", "", 34);
  noticeText.raycastTarget = false;
  // The notification is shown literally: with rich text on, angle brackets in a map's or file's
  // name could be read as tags and vanish from the line.
  noticeText.supportRichText = false;
  UiFactory::Place(noticeText.gameObject(), {0, 0}, {980, 80});
  notice.gameObject().SetActive(false);
  // The handler gets a separate object, since the strip is hidden most of the time and a component
  // on it would sleep along with it.
  AddWired<MapFileHandler>(scene.CreateObject("MapFileHandler"), [&](MapFileHandler& h) {
    h.mapImportNotification = notice.gameObject();
    h.notificationText = noticeText;
  });

  toast.gameObject().AddComponent<ToastLife>();
  toast.gameObject().SetActive(false);
  menu.tipObject = toast.gameObject();
  menu.tipText = tipText;

  Image& loading = UiFactory::CreatePanel(overlay, "LoadingPanel", kDim);
  UiFactory::Place(loading.gameObject(), {0, 0}, {900, 200});
  Text& loadingText = Label(loading.transform(), "Text", "加载中", 36, {0, 40}, {800, 60});
  Image& bar = UiFactory::CreateImage(loading.transform(), "Bar", UiStyle::kAccent);
  UiFactory::Place(bar.gameObject(), {0, -40}, {800, 24});
  // A filled image can be drawn in part, which lets Loading show its progress without changing the
  // bar's size.
  bar.type = Image::Type::Filled;
  loading.gameObject().AddComponent<CoveringPanel>();
  loading.gameObject().SetActive(false);
  Loading& l = scene.CreateObject("Loading").AddComponent<Loading>();
  l.loadingPanel = loading.gameObject();
  l.bar = bar;
  l.label = loadingText;

  // The unlock popup: a strip at the top that shows for a few seconds.
  auto& notifierObject = scene.CreateObject("AchievementNotifier");
  Image& strip = UiFactory::CreatePanel(overlay, "AchievementPanel", {0.1f, 0.1f, 0.12f, 0.9f});
  UiFactory::Place(strip.gameObject(), {0, -120}, {760, 130}, {0.5f, 1});
  Text& stripTitle = Label(strip.transform(), "Title", "", 36, {0, 25}, {720, 50});
  Text& stripDesc = Label(strip.transform(), "Description", "", 28, {0, -30}, {720, 44});
  // The notifier also lives outside the strip it shows and hides, so it keeps running while the
  // strip is off. The menu gets the notifier itself and not the strip.
  AchievementNotifierUI& notifier = AddWired<AchievementNotifierUI>(notifierObject, [&](AchievementNotifierUI& n) {
    n.notificationPanel = strip.gameObject();
    n.achievementTitle = stripTitle;
    n.achievementDesc = stripDesc;
  });
  menu.notifier = notifier;

  // An invisible image over the whole screen, left as a target for the pointer: while it is active
  // it swallows the presses meant for the panels beneath. It covers what was built on this canvas
  // before it; the reward display comes later and lies in front.
  Image& blocker = UiFactory::CreateImage(overlay, "InputBlocker", kClear);
  blocker.GetComponent<RectTransform>()->Stretch();
  blocker.gameObject().SetActive(false);
  menu.inputBlocker = blocker.gameObject();
}

// The scene's dialog template: title, message, OK and cancel.
GameObject& MakePopup(Scene& scene, Transform* parent) {
  // Builds a complete new popup on each call, since PopupUi uses this function as its prefab. The
  // root spans the parent and is active, while the dialog inside starts hidden. The Popup
  // component sits on the root, so it runs and can show the dialog it gets as popupBox.
  GameObject& root = scene.CreateObject("Popup", parent);
  RectTransform::Ensure(root).Stretch();
  GameObject& dialog = Dialog(root.transform(), "PopupBox", "提示", {1000, 560});
  Transform& box = BoxOf(dialog);
  // Dialog has already made a title; it is fetched by name so that the popup can replace its
  // words, instead of a second title being laid over it.
  Text* title = box.Find("Title")->gameObject().GetComponent<Text>();
  Text& message = UiFactory::CreateText(box, "Message", "", 34);
  UiFactory::Place(message.gameObject(), {0, 20}, {900, 240});
  Button& ok = MenuButton(box, "OkButton", "确定", {-190, -190}, {320, 90}, kStart);
  Button& cancel = MenuButton(box, "CancelButton", "取消", {190, -190}, {320, 90}, UiStyle::kControl);
  Popup& popup = root.AddComponent<Popup>();
  popup.titleText = title;
  popup.messageText = message;
  // The two buttons are handed over without handlers: what OK and cancel do differs from popup to
  // popup and is up to the component.
  popup.okButton = ok;
  popup.cancelButton = cancel;
  popup.popupBox = dialog;
  return root;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The game server's panels: rankings, author messages, reward codes and gift codes

// Replaces the rows under `content` with one plain-text line each (server text is never markup).
// A scroll list in a dialog's box; answers the content its rows go under.
Transform& BoxList(Transform& box, std::string name, Vector2 at, Vector2 size, float spacing) {
  ScrollRect& list = UiFactory::CreateScrollView(box, std::move(name), true, spacing);
  UiFactory::Place(list.gameObject(), at, size);
  return list.content->gameObject().transform();
}

void ClearChildren(Transform& content) {
  // The loop runs over a copy of the child list, because each destruction changes the original.
  // The rows go at once and not at the end of the frame, so new rows are never laid out or counted
  // together with the old ones.
  for (Transform* child : std::vector<Transform*>(content.children()))
    content.gameObject().scene().DestroyImmediate(child->gameObject());
}

// Clears the list, then returns the empty text lines in display order for the caller to fill. A
// count of 0 leaves an empty list. The pointers hold until the next call for the same content,
// which destroys these rows, so they must not be stored.
std::vector<Text*> ReplaceRows(Transform& content, size_t count, float height) {
  ClearChildren(content);
  std::vector<Text*> rows;
  for (size_t i = 0; i < count; ++i) {
    GameObject& row = UiFactory::CreateObject(content, "Row" + std::to_string(i));
    row.AddComponent<LayoutElement>().preferredHeight = height;
    rows.push_back(&row.AddComponent<Text>());
    rows.back()->supportRichText = false;
    rows.back()->fontSize = 30;
  }
  return rows;
}

void BuildRankingPanel(main& menu, Scene& scene, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "RankingPanel", "排行榜", {1200, 860});
  Transform& box = BoxOf(panel);
  ranking& board = scene.CreateObject("Ranking").AddComponent<ranking>();
  board.rankingPanel = &panel;
  Transform& content = BoxList(box, "RankingList", {0, -30}, {1080, 560}, 4);
  // Called with the whole list each time, so it rebuilds all rows instead of comparing them. The
  // captured content belongs to the same scene as the board.
  board.showRows = [&content](const std::vector<RankingRow>& shown) {
    std::vector<Text*> rows = ReplaceRows(content, shown.size(), 44);
    for (size_t i = 0; i < shown.size(); ++i) {
      rows[i]->SetText(shown[i].rankText + "  " + shown[i].playerNameText + "  " + shown[i].scoreText);
      rows[i]->color = shown[i].nameColor;
    }
  };
  // Each tab carries the member function it calls, so the three buttons share one loop. The
  // callback copies that pointer, because the table is a local of this function.
  const struct {
    const char* name;
    const char* key;
    float x;
    void (ranking::*select)();
  } tabs[] = {{"LevelTab", "等级", -300, &ranking::OnLevelButtonClick},
              {"GoldTab", "金币", 0, &ranking::OnGoldButtonClick},
              {"DiamondTab", "钻石", 300, &ranking::OnDiamondButtonClick}};
  for (const auto& tab : tabs)
    OnClick(MenuButton(box, tab.name, tab.key, {tab.x, 290}, {260, 70}, UiStyle::kControl, 32), board,
            [&board, select = tab.select] { (board.*select)(); });
  OnClick(MenuButton(box, "CloseButton", "关闭", {0, -370}, {300, 80}, UiStyle::kControl, 34), board,
          [&board] { board.OnCloseButtonClick(); });
  // The column is looked up and used without a check, so BuildMainButtons must have run before
  // this. The x of 440 puts the button to the right of the column, level with the mod button.
  OnClick(MenuButton(*canvas.Find("MainButtons"), "RankingButton", "排行榜", {440, -340}, {300, 90}, UiStyle::kControl),
          menu, [&board] { board.OpenRankingList(); });
}

void BuildAuthorMessages(Scene& scene, Transform& canvas) {
  GameObject& panel = Dialog(canvas, "AuthorMessagePanel", "留言", {1100, 700});
  Transform& box = BoxOf(panel);
  Transform& content = BoxList(box, "MessageList", {0, 0}, {1000, 440}, 6);
  MessageNetworkManager& messages = scene.CreateObject("MessageNetworkManager").AddComponent<MessageNetworkManager>();
  messages.messagePlane = &panel;
  // The rows show the texts in the order received. ReplaceRows returns exactly as many lines as
  // there are messages, so one index fits both lists.
  messages.showRows = [&content](const std::vector<std::string>& shown) {
    std::vector<Text*> rows = ReplaceRows(content, shown.size(), 48);
    for (size_t i = 0; i < shown.size(); ++i) rows[i]->SetText(shown[i]);
  };
  OnClick(MenuButton(box, "CloseButton", "关闭", {0, -290}, {300, 80}, UiStyle::kControl, 34), messages,
          [&messages] { messages.HideMessagePlane(); });
  // Opening the library starts the read of this author's messages.
  OnClick(*canvas.Find("MainButtons/MapButton")->gameObject().GetComponent<Button>(), messages,
          [&messages] { messages.OpenMapList(); });
}

void BuildCodePanels(Scene& scene, Transform& canvas) {
  // The two buttons that open these panels are placed in the account dialog, so BuildAccountPanel
  // has to come first; the path is used without a check.
  Transform& account = *canvas.Find("AccountPanel/Box");

  GameObject& codes = Dialog(canvas, "CdkPanel", "兑换码", {1000, 520});
  Transform& cbox = BoxOf(codes);
  InputField& codeField = UiFactory::CreateInputField(cbox, "CodeInput", "请输入兑换码");
  UiFactory::Place(codeField.gameObject(), {0, 40}, {700, 80});
  // Both code panels name weapons: the table is read once for them.
  const engine::Result<weapons> weaponTable = LoadWeapons();
  // This component goes on the box and the gift one on the panel itself. Both lie inside hidden
  // dialogs, and AddWired leaves those hidden.
  CDK& cdk = AddWired<CDK>(cbox.gameObject(), [&](CDK& c) {
    c.plan = &codes;
    c.cdkInput = &codeField;
    if (weaponTable) c.weapon = *weaponTable;
  });
  OnClick(MenuButton(cbox, "RedeemButton", "兑换", {-170, -140}, {300, 90}, kStart), cdk,
          [&cdk] { cdk.OnCDKButtonClick(); });
  OnClick(MenuButton(cbox, "CloseButton", "关闭", {170, -140}, {300, 90}, UiStyle::kControl), cdk,
          [&cdk] { cdk.HideCDK(); });
  OnClick(MenuButton(account, "CdkButton", "兑换码", {-170, -40}, {300, 80}), cdk, [&cdk] { cdk.ShowCDK(); });

  if (!CDKManager::instance) {
    GameObject& go = scene.CreateObject("CDKManager");
    go.AddComponent<CDKManager>();
    scene.DontDestroyOnLoad(go);
  }
  GameObject& gifts = Dialog(canvas, "GiftCodePanel", "兑换礼包码", {1000, 560});
  Transform& gbox = BoxOf(gifts);
  InputField& giftField = UiFactory::CreateInputField(gbox, "CodeInput", "请输入兑换码");
  UiFactory::Place(giftField.gameObject(), {0, 70}, {700, 80});
  Text& giftText = UiFactory::CreateText(gbox, "Message", "", 30);
  giftText.supportRichText = false;
  UiFactory::Place(giftText.gameObject(), {0, -30}, {860, 70});
  Button& confirm = MenuButton(gbox, "ConfirmButton", "兑换", {-170, -170}, {300, 90}, kStart);
  Button& close = MenuButton(gbox, "CloseButton", "关闭", {170, -170}, {300, 90}, UiStyle::kControl);
  CDKInputUI& input = AddWired<CDKInputUI>(gifts, [&](CDKInputUI& ui) {
    ui.cdkInputUIPlan = &gifts;
    ui.cdkInputField = &giftField;
    ui.confirmButton = &confirm;
    ui.closeButton = &close;
    ui.messageText = &giftText;
    // The title made by Dialog is reused, which lets the component change the heading of the
    // panel.
    ui.titleText = gbox.Find("Title")->gameObject().GetComponent<Text>();
    if (weaponTable)
      for (const auto& w : weaponTable->weaponDatas) ui.weaponNames.push_back(w->weaponName);
  });
  OnClick(MenuButton(account, "GiftButton", "礼包码", {170, -40}, {300, 80}), input, [&input] { input.OpenCDKUI(); });
}

// The online map browser, reached from the map library: pages of the map service with their
// paging, sort choice, only-my-maps toggle and quick download; a row downloads its map.
void BuildOnlineMapBrowser(Scene& scene, Transform& canvas) {
  // Connects three parties through callbacks: the network client that fetches and downloads, the
  // OnlineMapManager that runs this panel, and the library's MapManager, which owns the purchase
  // dialog. BuildMapLibrary and BuildAuthorMessages must have run before, since their components
  // are looked up below and the parts that need them are skipped when they are missing.
  GameObject& panel = Dialog(canvas, "OnlineMapPanel", "在线地图", {1400, 900});
  Transform& box = BoxOf(panel);
  Transform& content = BoxList(box, "OnlineMapList", {0, 10}, {1260, 500}, 6);
  MapNetworkManager& client = scene.CreateObject("MapNetworkManager").AddComponent<MapNetworkManager>();
  GameObject& holder = scene.CreateObject("OnlineMapManager");
  Text& page = UiFactory::CreateText(box, "PageInfo", "", 32);
  UiFactory::Place(page.gameObject(), {0, -290}, {300, 60});
  GameObject& quick = Dialog(canvas, "QuickDownloadPanel", "快速下载", {900, 460});
  InputField& quickName = UiFactory::CreateInputField(BoxOf(quick), "MapNameInput", "请输入地图名称");
  UiFactory::Place(quickName.gameObject(), {0, 30}, {700, 80});
  GameObject& upload = Dialog(canvas, "UploadPanel", "上传地图", {900, 500});
  Text& uploadName = UiFactory::CreateText(BoxOf(upload), "MapName", "", 36);
  uploadName.supportRichText = false;
  UiFactory::Place(uploadName.gameObject(), {0, 60}, {800, 60});
  Text& uploadStatus = UiFactory::CreateText(BoxOf(upload), "Status", "", 30);
  UiFactory::Place(uploadStatus.gameObject(), {0, -20}, {800, 50});
  // Nearly all the buttons are created inside the wiring step, so they exist and are stored before
  // the manager wakes and can attach its handlers.
  OnlineMapManager& online = AddWired<OnlineMapManager>(holder, [&](OnlineMapManager& o) {
    o.networkManager = &client;
    o.uploadPanel = &upload;
    o.uploadMapNameInput = &uploadName;
    o.uploadStatusText = &uploadStatus;
    o.confirmUploadButton = &MenuButton(BoxOf(upload), "ConfirmButton", "上传", {-170, -150}, {300, 90}, kStart);
    o.cancelUploadButton = &MenuButton(BoxOf(upload), "CancelButton", "取消", {170, -150}, {300, 90}, UiStyle::kControl);
    o.pageInfoText = &page;
    o.startPageButton = &MenuButton(box, "StartPageButton", "首页", {-480, -290}, {180, 70}, UiStyle::kControl, 30);
    o.prevPageButton = &MenuButton(box, "PrevPageButton", "上一页", {-280, -290}, {180, 70}, UiStyle::kControl, 30);
    o.nextPageButton = &MenuButton(box, "NextPageButton", "下一页", {280, -290}, {180, 70}, UiStyle::kControl, 30);
    o.endPageButton = &MenuButton(box, "EndPageButton", "尾页", {480, -290}, {180, 70}, UiStyle::kControl, 30);
    o.mapModeDropdown = &UiFactory::CreateDropdown(box, "SortDropdown", {});
    UiFactory::Place(o.mapModeDropdown->gameObject(), {-480, 320}, {280, 64});
    o.onlyMyMapToggle = &UiFactory::CreateToggle(box, "OnlyMyMapToggle", "只看我的地图");
    // The toggle is set without notifying, so that preparing it does not count as a choice by the
    // player and set off a reload.
    o.onlyMyMapToggle->SetIsOnWithoutNotify(false);
    UiFactory::Place(o.onlyMyMapToggle->gameObject(), {-120, 320}, {320, 64});
    o.quickDownloadButton = &MenuButton(box, "QuickDownloadButton", "快速下载", {480, 320}, {240, 70}, kStart, 30);
    o.quickDownloadPanel = &quick;
    o.quickDownloadInput = &quickName;
    o.quickDownloadConfirmButton = &MenuButton(BoxOf(quick), "ConfirmButton", "下载", {-170, -130}, {300, 90}, kStart);
    o.quickDownloadCancelButton =
        &MenuButton(BoxOf(quick), "CancelButton", "取消", {170, -130}, {300, 90}, UiStyle::kControl);
  });
  // One row per listed map, as plain text; a press downloads it (a priced map of another author
  // only once bought).
  online.libraryOnlineMapsLoaded = [&content, &online, &client](const std::vector<MapData>& maps) {
    if (MapManager* library = MapManager::instance) library->OnOnlineMapsLoaded(maps);
    ClearChildren(content);
    for (size_t i = 0; i < maps.size(); ++i) {
      const MapData& m = maps[i];
      Button& row = UiFactory::CreateButton(content, "Row" + std::to_string(i),
                                            m.mapName + "    " + m.authorName + "    " + m.mapMode +
                                                "    等级" + std::to_string(m.level) + "    下载 " +
                                                std::to_string(m.downloadCount));
      row.gameObject().AddComponent<LayoutElement>().preferredHeight = 56;
      if (auto* text = row.GetComponentInChildren<Text>()) text->supportRichText = false;
      // The map is captured by value. It is a reference into the list handed to this call, which
      // may be gone by the time the row is pressed.
      OnClick(row, online, [&online, &client, m] {
        online.ShowOnlineMapDetail(m);
        // The download is tried first, and a true result ends the press. After a refusal, a map
        // that needs no purchase ends here as well, so only a map that has to be bought gets to
        // the purchase panel.
        if (client.TryDownloadMap(&m, {}) || !MapNetworkManager::IsMapNeedPurchase(&m)) return;
        // A priced map of another author: the library's purchase panel, in front of the browser.
        MapManager* maps = MapManager::instance;
        if (!maps || !maps->purchasePanel) return;
        // The purchase panel was built with the library, before this browser, and would open
        // behind it. Moving it to the end of its siblings brings it to the front.
        maps->purchasePanel->transform().SetAsLastSibling();
        // Bought from this row, it downloads at once.
        maps->mapPurchased = [client = Ref<MapNetworkManager>(client), name = m.mapName](const MapData& bought) {
          if (client && bought.mapName == name) client->TryDownloadMap(&bought, {});
        };
        maps->ShowPurchasePanel(m);
      });
    }
  };
  // The order returns the player to the library: the manager ends its own display, the panel goes,
  // and then the library shows its local list in place of the online page.
  OnClick(MenuButton(box, "CloseButton", "关闭", {0, -380}, {300, 70}, UiStyle::kControl, 32), online, [&online, &panel] {
    aus::Click();
    online.HideOnlineMapsUI();
    panel.SetActive(false);
    if (MapManager* maps = MapManager::instance) maps->ShowLocalMaps();  // the library's own list again
  });
  // Bought maps are the library's record, and a purchase rewards the map's author.
  MapNetworkManager::purchasedMapsLookup = [](const MapData& m) {
    // A purchase is found by map name and author id together, so a map of the same name by another
    // author does not count as bought.
    return PurchasedMapSaver::IsMapPurchased(m.mapName, m.authorId);
  };
  if (MapManager* maps = MapManager::instance) {
    if (MessageNetworkManager* messages = scene.FindObjectOfType<MessageNetworkManager>()) {
      // The callbacks hold a Ref and check it, so a reward requested after the message manager has
      // gone is dropped without a crash.
      Ref<MessageNetworkManager> sender = *messages;
      maps->addCoinReward = [sender](const std::string& author) {
        if (sender) sender->AddCoinReward(author);
      };
      maps->addDiamondReward = [sender](const std::string& author) {
        if (sender) sender->AddDiamondReward(author);
      };
    }
  }
  // The library's "在线地图" opens this browser, which shows its own waiting state.
  if (MapManager* maps = MapManager::instance) {
    Ref<GameObject> shown = panel;
    Ref<OnlineMapManager> browser = online;
    // The waiting panel of the library goes first, or it would stay up beside the browser's own.
    // The panel is made active before the manager shows its part and asks for the maps.
    maps->loadOnlineMaps = [shown, browser, maps = Ref<MapManager>(*maps)] {
      if (!shown || !browser) return;
      if (maps && maps->loadingPanel) maps->loadingPanel->SetActive(false);
      shown->SetActive(true);
      browser->ShowOnlineMapsUI();
      browser->LoadOnlineMaps();
    };
    Ref<MapManager> library = *maps;
    online.hideLibraryLoading = [library] {
      if (library && library->loadingPanel) library->loadingPanel->SetActive(false);
    };
    Ref<MapNetworkManager> network = client;
    maps->showOnlineMapDetail = [browser](const MapData& m) {
      if (browser) browser->ShowOnlineMapDetail(m);
    };
    // If the browser is gone, the answer is false, the same as for a map that was not downloaded.
    maps->isMapDownloaded = [browser](const MapData& m) { return browser && browser->IsMapDownloaded(m.mapName); };
    maps->isDownloading = [browser] { return browser && browser->IsDownloading(); };
    // True only while both hold: the map needs a purchase and none is recorded. A priced map of
    // another author gives true before it is bought and false afterwards.
    maps->mustBuyFirst = [](const MapData& m) {
      return MapNetworkManager::IsMapNeedPurchase(&m) && !MapNetworkManager::IsMapPurchased(&m);
    };
    maps->downloadOnlineMap = [network](const MapData& m, std::function<void()> done) {
      if (network) network->TryDownloadMap(&m, std::move(done));
    };
    // The name is set before the panel opens, so the panel never shows the name of the map that
    // was uploaded before.
    maps->openUploadPanel = [browser](const std::string& name) {
      if (!browser) return;
      browser->SetUploadMapName(name);
      browser->ShowUploadPanel();
    };
    // Without a client this answers page 1 of 1, a valid pair, so the caller needs no special
    // case.
    maps->onlinePage = [network] {
      return network ? std::pair{network->onlineMapPage, network->onlineMapTotalPages} : std::pair{1, 1};
    };
    // The library gets the browser's own paging buttons and not copies, so a change to their state
    // from either side shows on the same buttons.
    maps->onlinePrevPageButton = online.prevPageButton;
    maps->onlineNextPageButton = online.nextPageButton;
  }
}

// The reward panel: a tap anywhere dismisses the shown record once its hint is up.
void BuildRewardDisplay(Scene& scene, Transform& overlay) {
  Image& dim = UiFactory::CreateImage(overlay, "RewardDisplay", kDim);
  dim.GetComponent<RectTransform>()->Stretch();
  // The dimmer itself is the button, so the area that reacts covers the whole screen and not just
  // the box.
  Button& tap = dim.gameObject().AddComponent<Button>();
  Image& box = UiFactory::CreatePanel(dim.transform(), "Box");
  UiFactory::Place(box.gameObject(), {0, 0}, {600, 440});
  Image& icon = UiFactory::CreateImage(box.transform(), "Icon");
  UiFactory::Place(icon.gameObject(), {0, 70}, {160, 160});
  Text& name = UiFactory::CreateText(box.transform(), "Name", "", 40);
  UiFactory::Place(name.gameObject(), {0, -50}, {560, 60});
  Text& number = UiFactory::CreateText(box.transform(), "Number", "", 36);
  UiFactory::Place(number.gameObject(), {0, -110}, {560, 50});
  Text& hint = Label(box.transform(), "HideHint", "点击任意处关闭", 26, {0, -180}, {560, 40});
  hint.color = UiStyle::kHint;
  auto disc = [](Color c) {
    auto t = std::make_shared<Texture2D>(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // With the centre at 15.5 and a squared radius of 225, the disc has a radius of 15 and is
        // 30 pixels across. Column 0 is 15.5 away and stays clear, column 1 is 14.5 away and is
        // filled, which leaves a transparent rim one pixel wide.
        const float dx = x - 15.5f, dy = y - 15.5f;
        t->SetPixel(x, y, dx * dx + dy * dy < 225 ? c : Color{0, 0, 0, 0});
      }
    t->Apply();
    return Sprite::Create(t);
  };
  // The model sits on an object of its own, not on the panel it shows and hides, so it can take
  // new entries while nothing is on display.
  ItemModel& model = AddWired<ItemModel>(scene.CreateObject("ItemModel"), [&](ItemModel& m) {
    m.modelPlan = &dim.gameObject();
    m.numberText = &number;
    m.nameText = &name;
    m.iconImage = &icon;
    m.hideHint = &hint.gameObject();
    m.itemObjs = {&icon.gameObject(), &name.gameObject(), &number.gameObject()};
    m.goldCoinSprite = disc(kGold);
    m.diamondSprite = disc({0.35f, 0.8f, 1, 1});
    m.currencySprite = disc({0.4f, 0.9f, 0.45f, 1});
    m.clickSound = [] { aus::Click(); };
  });
  OnClick(tap, model, [&model] { model.Hide(); });
  dim.gameObject().SetActive(false);
  ShowModelData::translate = [](std::string_view key) { return Translate(key); };
  // The givers of the online services hand their entries over here.
  auto show = [](const std::string& rewardName, int type, int amount) {
    if (ItemModel* display = ItemModel::Instance) display->AddShow(ShowModelData(rewardName, type, amount));
  };
  MessageNetworkManager::showReward = show;
  CDKInputUI::showReward = show;
}

// Builds the scene in an order the parts depend on: the kept objects first, because panels connect
// to them, then the main buttons, to which later builders add, then the panels from back to front,
// and last the panel stack, the popups and the start of the menu itself.
void BuildMenuScene(Scene& scene) {
  GameObject& camGo = scene.CreateObject("Main Camera");
  camGo.SetTag("MainCamera");
  Camera& cam = camGo.AddComponent<Camera>();
  cam.clearFlags = CameraClearFlags::SolidColor;
  cam.backgroundColor = kBackground;

  BuildApplicationObjects(scene);
  if (!AchievementManager::Instance) scene.CreateObject("AchievementManager").AddComponent<AchievementManager>();

  Canvas& canvas = UiFactory::CreateCanvas(scene, "MenuCanvas");
  // The sort order of 10 puts this canvas above the menu's, so login, messages and rewards cover a
  // panel whatever the order of building.
  Canvas& overlay = UiFactory::CreateCanvas(scene, "OverlayCanvas", 10);
  GameObject& menuGo = scene.CreateObject("main");
  menuGo.SetActive(false);  // started once every panel is wired
  main& menu = menuGo.AddComponent<main>();
  Transform& c = canvas.transform();
  BuildBackdrop(c);
  BuildMainButtons(menu, c);
  BuildTopBar(menu, c, scene);
  BuildMapLibrary(scene, c);  // beneath the mode and difficulty panels: a map is played through them
  BuildModePanel(menu, c);
  BuildDifficultyPanel(menu, c);
  BuildZombieSupplies(menu, c);
  BuildLottery(menu, scene, c);
  BuildModPanel(menu, scene, c);
  // Comes after BuildLottery, whose reference it copies, and before BuildCodePanels, which puts
  // its buttons into the dialog made here.
  BuildAccountPanel(menu, *c.Find("MainButtons"), c);
  BuildRankingPanel(menu, scene, c);
  BuildAuthorMessages(scene, c);
  BuildCodePanels(scene, c);
  BuildOnlineMapBrowser(scene, c);
  Transform& o = overlay.transform();
  BuildPlatformPanels(menu, scene, o);
  BuildPermissionPanel(scene, o);
  BuildMessages(menu, scene, o);
  BuildRewardDisplay(scene, o);

  PanelStack& stack = scene.CreateObject("PanelStack").AddComponent<PanelStack>();
  stack.canvases = {canvas, overlay};
  // The stack gets the two parts of the plain menu screen apart from the covering panels. Both are
  // looked up by name without a check, so they must have been built.
  for (const char* part : {"MainButtons", "TopBar"}) stack.screen.push_back(c.Find(part)->gameObject());

  PopupUi& popups = scene.CreateObject("PopupUi").AddComponent<PopupUi>();
  popups.canvasTransform = overlay.gameObject();
  // The popup is built when one is asked for, under the parent PopupUi passes in, so none exists
  // until then.
  popups.popupPrefab = [](Scene& s, Transform* parent) -> GameObject& { return MakePopup(s, parent); };
  scene.CreateObject("MapFilesWindow").AddComponent<MapFilesWindow>();  // shown in development builds only
  scene.CreateObject("OnlineDebugWindow").AddComponent<OnlineDebugWindow>();  // development builds only
  // This must stay last: the menu component wakes here, with the panels, buttons and labels that
  // the builders stored in its fields.
  menuGo.SetActive(true);
}

}  // namespace app
