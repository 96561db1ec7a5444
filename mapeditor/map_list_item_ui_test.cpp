// A list entry of the map library: its labels and tints, its state colours under the pointer,
// and its cover: read on a worker, shown when it arrives, dropped when the entry went first,
// refused beyond the limits, and a server picture cached under the map's folder.
#include "mapeditor/map_list_item_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/input.h"
#include "engine/platform/files.h"
#include "engine/platform/worker.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/local_test_server.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_manager.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Exact float comparison is enough because the tested colours are copied from field to field,
// never computed.
bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Builds a row by hand on a button inside a headless app, with every label and picture widget
// wired, so that each test only has to supply a map and step the app.
class MapListItemTest : public ::testing::Test {
 protected:
  MapListItemTest() {
    Screen::SetSize(1280, 720);
    ui.Install(app.engine());
    Canvas& canvas = UiFactory::CreateCanvas(app.scene(), "Canvas");
    Button& button = UiFactory::CreateButton(canvas.transform(), "Entry", "");
    UiFactory::Place(button.gameObject(), {0, 0}, {600, 90});
    entry = &button.gameObject();
    item = &entry->AddComponent<MapListItemUI>();
    item->backgroundImage = button.GetComponent<Image>();
    item->clickButton = button;
    auto label = [&](const char* name) -> Text& { return UiFactory::CreateText(button.transform(), name, "", 20); };
    item->mapNameText = label("Name");
    item->mapModeText = label("Mode");
    item->authorNameText = label("Author");
    item->fileSizeText = label("Size");
    item->createTimeText = label("Time");
    item->downloadCountText = label("Downloads");
    item->isPublicText = label("Public");
    item->coverImage = UiFactory::CreateRawImage(button.transform(), "Cover");
    item->noCoverIcon = UiFactory::CreateObject(button.transform(), "NoCover");
    item->levelBackgroundImage = UiFactory::CreateRawImage(button.transform(), "Level");
    // Differs from the field's white default, so the tint check can tell that UpdateUI really
    // applied it.
    item->level1Color = {0.5f, 0.6f, 0.7f, 1};
    app.Step();
  }
  // A destructor's body runs before the members are destroyed, so the engine shuts down while ui,
  // which was installed into it, still exists.
  ~MapListItemTest() override { app.engine().Shutdown(); }

  // Leaves the download count and the cover stamp at their defaults; the label test relies on the
  // count reading 0.
  static MapData Map(const std::string& name, bool isPublic = false) {
    MapData m;
    m.mapName = name;
    m.mapMode = "团队竞技";
    m.authorName = "作者";
    m.fileSize = "1.2 MB";
    m.createTime = "2024-05-06 07:08:09";
    m.isPublic = isPublic;
    return m;
  }
  // A failed ASSERT in this helper ends the helper, not the test that called it, though the test
  // is still marked as failed.
  static void WriteCover(const std::string& name, int width, int height) {
    Texture2D picture(width, height);
    picture.Fill({0.2f, 0.4f, 0.6f, 1});
    ASSERT_TRUE(Files::CreateDirectories(*MapDataSaver::GetMapFolder(name)));
    ASSERT_TRUE(Files::WriteFileAtomic(*MapDataSaver::GetLocalCoverPath(name), picture.EncodeToPNG()));
  }
  // Checks both widgets, so CoverShown and IconShown are not each other's negation: with both or
  // neither active, both return false.
  bool CoverShown() const { return item->coverImage->gameObject().activeSelf() && !item->noCoverIcon->activeSelf(); }
  bool IconShown() const { return !item->coverImage->gameObject().activeSelf() && item->noCoverIcon->activeSelf(); }
  // A failed read also ends the wait, so true only means that an answer came; callers check
  // separately what is shown.
  bool WaitForCover() {
    return StepUntil(app, [&] { return !item->CoverPending(); });
  }

  HeadlessApp app;
  UiSystem ui;
  UiDriver driver;
  GameObject* entry = nullptr;
  MapListItemUI* item = nullptr;
};

TEST_F(MapListItemTest, LabelsAndTintsFollowTheMap) {
  struct Case {
    const char* what;
    bool isPublic, online;
    std::string publicText;
    Color publicColor;
  };
  const Case cases[] = {
      {"public local", true, false, "可结算", {0, 1, 0, 1}},
      {"private local", false, false, "不可结算", {1, 1, 1, 1}},
      {"private online", false, true, "不可结算", {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    item->SetMapData(Map("abc", c.isPublic), c.online, "me");
    EXPECT_EQ(item->mapNameText->text(), "abc");
    EXPECT_EQ(item->mapModeText->text(), "团队竞技");
    EXPECT_EQ(item->authorNameText->text(), "作者");
    EXPECT_EQ(item->fileSizeText->text(), "1.2 MB");
    EXPECT_EQ(item->createTimeText->text(), "2024-05-06 07:08:09");
    EXPECT_EQ(item->isPublicText->text(), c.publicText);
    EXPECT_TRUE(Same(item->isPublicText->color, c.publicColor));
    EXPECT_EQ(item->downloadCountText->gameObject().activeSelf(), c.online);
    // The text is written for local rows too; only the label's object is switched off for them.
    EXPECT_EQ(item->downloadCountText->text(), "下载: 0");
    EXPECT_TRUE(Same(item->levelBackgroundImage->color, item->level1Color));
  }
}

// Walks one row through normal, hover, selected and highlighted states in order, each step
// starting from the colour the previous one left.
TEST_F(MapListItemTest, ASelectedEntryKeepsItsColourUnderThePointer) {
  item->SetMapData(Map("abc"), false, "me");
  int clicks = 0;
  auto token = item->OnMapClicked.Subscribe([&](const MapData& m) { clicks += m.mapName == "abc"; });
  Image& background = *item->backgroundImage;
  const Vector2 over = UiDriver::ScreenCenter(*entry);
  auto moveTo = [&](Vector2 at) {
    app.input().MoveMouse(at);
    app.Step();
  };
  moveTo(over);
  EXPECT_TRUE(Same(background.color, item->hoverColor));
  // This corner spot counts as off the row, so moving there raises the exit event.
  moveTo({5, 5});
  EXPECT_TRUE(Same(background.color, item->normalColor));

  item->SetSelected(true);
  moveTo(over);
  EXPECT_TRUE(Same(background.color, item->selectedColor)) << "entering";
  moveTo({5, 5});
  EXPECT_TRUE(Same(background.color, item->selectedColor)) << "leaving";
  item->SetHighlight(true);
  EXPECT_TRUE(Same(background.color, item->highlightColor));
  item->SetHighlight(false);
  EXPECT_TRUE(Same(background.color, item->selectedColor)) << "highlight off";
  item->SetSelected(false);
  EXPECT_TRUE(Same(background.color, item->normalColor));

  moveTo(over);
  // Press and release fall into separate steps, so the input system sees the button go down and
  // come up over two frames.
  app.input().PressMouse(0);
  app.Step();
  app.input().ReleaseMouse(0);
  app.Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(MapListItemTest, TheCoverArrivesFromAWorkerAndDiesWithTheEntry) {
  // No folder exists for this name yet, so LoadMapCover finds no file and queues nothing: the icon
  // shows at once and no read is pending.
  item->SetMapData(Map("nocover"), false, "me");
  EXPECT_TRUE(IconShown());
  EXPECT_FALSE(item->CoverPending());

  WriteCover("nocover", 64, 32);
  // The row still holds no texture, which is why the refresh goes to the file written just now.
  item->RefreshCover();
  // The app has not been stepped since the request, so the row still shows its icon even if the
  // worker has already finished.
  EXPECT_TRUE(IconShown()) << "the icon stands until the worker's picture arrives";
  ASSERT_TRUE(WaitForCover());
  EXPECT_TRUE(CoverShown());
  ASSERT_NE(item->coverTexture, nullptr);
  EXPECT_EQ(item->coverTexture->width(), 64) << "a small picture keeps its size";
  EXPECT_EQ(item->coverTexture->wrapMode, TextureWrapMode::Clamp);
  EXPECT_EQ(item->coverTexture->filterMode, FilterMode::Bilinear);
  // The longer side, 512, is brought down to 128, and the height follows from 256 to 64.
  WriteCover("wide", 512, 256);
  item->SetMapData(Map("wide"), false, "me");
  EXPECT_TRUE(IconShown()) << "not the previous map's picture";
  ASSERT_TRUE(WaitForCover());
  ASSERT_NE(item->coverTexture, nullptr);
  EXPECT_EQ(item->coverTexture->width(), MapListItemUI::kMaxRowCoverSide) << "a large picture is scaled to the row";
  EXPECT_EQ(item->coverTexture->height(), MapListItemUI::kMaxRowCoverSide / 2);
  EXPECT_EQ(item->coverTexture->wrapMode, TextureWrapMode::Clamp) << "the scaled picture samples like the decoded one";
  EXPECT_EQ(item->coverTexture->filterMode, FilterMode::Bilinear);
  // A weak reference observes the texture without keeping it alive, so it expires once the row and
  // the canvas have let go.
  std::weak_ptr<Texture2D> texture = item->coverTexture;
  Destroy(*entry);
  app.Step(2);  // the canvas's last drawing lets go of it too
  EXPECT_TRUE(texture.expired()) << "the texture dies with the entry";
}

TEST_F(MapListItemTest, APictureForAGoneEntryOrOverTheLimitsIsDropped) {
  WriteCover("abc", 16, 16);
  item->SetMapData(Map("abc"), false, "me");
  // The row must go while its read is still unanswered; with the answer already in, the test would
  // prove nothing.
  ASSERT_TRUE(item->CoverPending());
  Destroy(*entry);
  app.Step(5);
  Workers::Shutdown();  // every read done
  app.Step(2);          // and its answer delivered to nobody

  struct Case {
    const char* what;
    int width, height;
    uintmax_t maxBytes;
  };
  const uintmax_t bytes = MapManager::maxCoverFileBytes;
  // Each case breaks one limit only. The first is one pixel over the side limit but small in
  // bytes; the second has tiny sides, while any PNG is longer than 10 bytes.
  for (const Case& c : {Case{"too wide", MapManager::maxCoverSide + 1, 2, bytes}, Case{"too many bytes", 8, 8, 10}}) {
    SCOPED_TRACE(c.what);
    MapManager::maxCoverFileBytes = c.maxBytes;
    Canvas& canvas = UiFactory::CreateCanvas(app.scene(), "Other");
    GameObject& go = UiFactory::CreateObject(canvas.transform(), "Entry2");
    MapListItemUI& other = go.AddComponent<MapListItemUI>();
    other.coverImage = UiFactory::CreateRawImage(go.transform(), "Cover");
    other.noCoverIcon = UiFactory::CreateObject(go.transform(), "NoCover");
    WriteCover("big", c.width, c.height);
    other.SetMapData(Map("big"), false, "me");
    // Pending clears on refusal too, since the answer resets it before looking at the result.
    ASSERT_TRUE(StepUntil(app, [&] { return !other.CoverPending(); }));
    EXPECT_EQ(other.coverTexture, nullptr);
    EXPECT_TRUE(other.noCoverIcon->activeSelf());
    EXPECT_FALSE(other.coverImage->gameObject().activeSelf());
    // The limit is static and the worker reads it, so it is put back only after the read has
    // answered, and the next case starts from the real value.
    MapManager::maxCoverFileBytes = bytes;
  }
}

TEST_F(MapListItemTest, AServerCoverIsShownAndCachedWithItsStamp) {
  Texture2D served(20, 10);
  served.Fill({1, 0, 0, 1});
  const std::vector<uint8_t> jpg = served.EncodeToJPG();
  LocalTestServer server;
  server.Get("/cover.jpg", [&](const TestRequest&, TestResponse& r) {
    r.body.assign(jpg.begin(), jpg.end());
    r.contentType = "image/jpeg";
  });
  server.Get("/missing.jpg", [](const TestRequest&, TestResponse& r) { r.status = 404; });
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* what;
    std::string name;
    int64_t stamp;
    std::string path;
    bool shown;
    bool stampFile;
  };
  // A stamp of 0 must leave no stamp file. The failed request carries stamp 5 to show that neither
  // picture nor stamp is written without a reply.
  const Case cases[] = {
      {"no stamp", "fresh", 0, "/cover.jpg", true, false},
      {"a stamp", "stamped", 1700000000, "/cover.jpg", true, true},
      {"a failed request", "missing", 5, "/missing.jpg", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapData m = Map(c.name);
    m.coverUpdateTimestamp = c.stamp;
    item->SetMapData(m, true, "me");
    RoutineHandle load = item->StartRoutine(item->LoadCoverFromServer(server.Url() + c.path));
    ASSERT_TRUE(StepUntil(app, [&] { return !load.IsRunning(); }));
    // The failing case follows two that showed a picture, so it also proves that SetMapData
    // brought the icon back.
    EXPECT_EQ(CoverShown(), c.shown);
    EXPECT_EQ(fs::exists(*MapDataSaver::GetOnlineCoverPath(c.name)), c.shown);
    EXPECT_EQ(fs::exists(*MapDataSaver::GetOnlineCoverTimestampPath(c.name)), c.stampFile);
    EXPECT_FALSE(MapDataSaver::MapExists(c.name)) << "a cached cover makes no map";
  }
  // The stamp is stored as plain decimal digits with nothing around them.
  EXPECT_EQ(*Files::ReadAllText(*MapDataSaver::GetOnlineCoverTimestampPath("stamped")), "1700000000");
}

}  // namespace
