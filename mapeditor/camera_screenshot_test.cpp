/*
 * Tests the cover picture at two levels: the scaling, framing, limits and names on their own, and
 * whole captures run through a headless app. The capture tests share CoverScene, which puts a tip
 * display and a capture component with a map name into one scene and records what the completion
 * event reports. Each of them requests a capture, steps the app three frames and then reads the
 * results, the folder, the tip or the canvases. State the tests change globally, the clock and the
 * write fault, is put back before the checks that can end a test early.
 */
#include "mapeditor/camera_screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "economy/log_capture.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_folder_test_support.h"
#include "ui/ui_control.h"

namespace {

using engine::Color;
using engine::Texture2D;

// Left half black, right half white: where the edge lands in the square tells the scale and the crop.
std::shared_ptr<Texture2D> HalfAndHalf(int w, int h) {
  auto t = std::make_shared<Texture2D>(w, h);
  // Columns 0 to w/2 - 1 are black and the rest white, the same in each row, so the checks may
  // read whichever row they like.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, x < w / 2 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
  return t;
}

TEST(CoverPicture, ScaledToTheHeightAndCutToTheMiddle) {
  struct Case {
    int w, h, intermediate;
    int edge;    // the first white column of the square
    int blur;    // columns the bilinear edge spreads over each side (an enlarged picture blurs)
  };
  // 1920 x 1080: 455 wide, cut from 99, the source's middle (column 227.5) at 128.
  // 1080 x 1920: 144 wide, cut from 0, the edge at 72; 100 x 50: 512 wide, cut from 128.
  for (const Case c : {Case{1920, 1080, 455, 128, 2}, Case{1080, 1920, 144, 72, 2},
                       Case{100, 50, 512, 128, 4}, Case{256, 256, 256, 128, 1}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The scaled width is the source's width times 256 / height: 1920 * 256 / 1080 is 455.1, kept
    // as 455, and the cut then starts at (455 - 256) / 2 = 99.
    EXPECT_EQ(CameraScreenshot::IntermediateWidth(c.w, c.h, 256), c.intermediate);
    const auto square = CameraScreenshot::ResizeAndCropToSquare(*HalfAndHalf(c.w, c.h), 256);
    // Asserted, because the pixel reads below go up to column 255 and need the full square.
    ASSERT_EQ(square->width(), 256);
    ASSERT_EQ(square->height(), 256);
    // For 100 x 50 one source pixel covers 5.12 columns, so the blend reaches about 2.6 columns to
    // each side of 128: column 124 must still be black and column 131 already white.
    EXPECT_LT(square->GetPixel(c.edge - c.blur, 100).r, 0.02f);
    EXPECT_GT(square->GetPixel(c.edge + c.blur - 1, 100).r, 0.98f);
    // Past the picture's width the last column repeats: white to the square's edge.
    EXPECT_GT(square->GetPixel(255, 200).r, 0.98f);
  }
}

// At scale 1 the sampling points fall exactly on the source's pixel centres, so nothing is blended
// and the pixels can be compared for equality. Red follows x and green follows y, so a shift by a
// single row or column shows.
TEST(CoverPicture, ASquarePictureIsKeptPixelForPixel) {
  Texture2D source(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) source.SetPixel(x, y, Color{x / 255.0f, y / 255.0f, ((x * 7 + y) % 256) / 255.0f, 1});
  const auto square = CameraScreenshot::ResizeAndCropToSquare(source, 256);
  EXPECT_EQ(square->pixels(), source.pixels());
}

TEST(CoverPicture, FramingShowsTheSquareAndOnlyTheStripsThatExist) {
  struct Case {
    int w, h;
    engine::Rect square;
    size_t strips;
  };
  // 1920 x 1080 leaves (1920 - 1080) / 2 = 420 pixels on the left and right, the upright screen
  // the same above and below, and a square screen has no strips at all.
  for (const Case c : {Case{1920, 1080, {420, 0, 1080, 1080}, 2}, Case{1080, 1920, {0, 420, 1080, 1080}, 2},
                       Case{800, 800, {0, 0, 800, 800}, 0}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const CameraScreenshot::Framing f = CameraScreenshot::FrameOf(c.w, c.h);
    EXPECT_EQ(f.square.xMin(), c.square.xMin());
    EXPECT_EQ(f.square.xMax(), c.square.xMax());
    EXPECT_EQ(f.square.yMin(), c.square.yMin());
    EXPECT_EQ(f.square.yMax(), c.square.yMax());
    EXPECT_EQ(f.strips.size(), c.strips);
    for (const engine::Rect& r : f.strips) EXPECT_TRUE(r.width > 0 && r.height > 0);
  }
}

// Out-of-range values go to the nearest limit instead of being refused: height and line width stop
// at 1, quality stays within 1 to 100 and alpha within 0 to 1.
TEST(CoverPicture, SettersKeepTheirLimits) {
  engine::HeadlessApp app;
  auto& shot = app.scene().CreateObject("Shot").AddComponent<CameraScreenshot>();
  struct HeightCase {
    int in, out;
  };
  for (const HeightCase c : {HeightCase{0, 1}, HeightCase{1, 1}, HeightCase{2, 2}, HeightCase{512, 512}}) {
    shot.SetMaxHeight(c.in);
    EXPECT_EQ(shot.maxHeight, c.out) << c.in;
  }
  for (const HeightCase c : {HeightCase{0, 1}, HeightCase{101, 100}, HeightCase{80, 80}}) {
    shot.SetJpgQuality(c.in);
    EXPECT_EQ(shot.jpgQuality, c.out) << c.in;
  }
  struct FloatCase {
    float in, out;
  };
  for (const FloatCase c : {FloatCase{-1, 0}, FloatCase{2, 1}, FloatCase{0.3f, 0.3f}}) {
    shot.SetOverlayAlpha(c.in);
    EXPECT_FLOAT_EQ(shot.overlayAlpha, c.out) << c.in;
  }
  shot.SetReferenceLineWidth(0.5f);
  EXPECT_FLOAT_EQ(shot.referenceLineWidth, 1);
}

TEST(CoverPicture, FreeScreenshotsAreNamedByTheLocalClock) {
  engine::HeadlessApp app;
  // Month, day, hour, minute and second all have one digit here, so a name without zero padding
  // would fail.
  engine::WallClock::SetNowForTesting(engine::LocalDateTime{2026, 3, 7, 9, 5, 2});
  auto& shot = app.scene().CreateObject("Shot").AddComponent<CameraScreenshot>();
  const auto path = shot.OutputPath();
  // Released before the first assertion: a failed ASSERT leaves the test at once and would hand
  // the pinned clock to the tests after it.
  engine::WallClock::SetNowForTesting(std::nullopt);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "Screenshot_20260307_090502.jpg");
  EXPECT_EQ(path->parent_path().filename(), "Screenshots");
  EXPECT_TRUE(std::filesystem::is_directory(path->parent_path())) << "made with the component";
}

// The app is declared first and so destroyed last, after the token and the results. The event
// handler holds this object's address, so a CoverScene must stay where it was built.
struct CoverScene {
  engine::HeadlessApp app;
  UiControl* hud = nullptr;
  CameraScreenshot* shot = nullptr;
  std::vector<std::pair<std::string, bool>> results;
  engine::EventToken token;

  CoverScene() {
    hud = &app.scene().CreateObject("UiControl").AddComponent<UiControl>();
    shot = &app.scene().CreateObject("Shot").AddComponent<CameraScreenshot>();
    shot->SetMapName("封面地图");
    token = shot->OnScreenshotComplete.Subscribe([this](std::string path, bool ok) { results.emplace_back(path, ok); });
  }
  // Dereferences without a check, which holds as long as the map name used here passes the
  // folder's name check.
  std::filesystem::path Cover() const { return *MapDataSaver::GetMapCoverPath("封面地图"); }
};

// The second round writes over the first round's file, and the result count of round + 1 shows
// that each capture reports exactly once.
TEST(CoverCapture, WritesOneSquareJpegAndReplacesItTheNextTime) {
  CoverScene s;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    s.shot->CaptureScreenshotMethod1();
    // The request returns before the picture is written; the steps let the capture run to its end.
    s.app.Step(3);
    ASSERT_EQ(s.results.size(), static_cast<size_t>(round + 1));
    EXPECT_TRUE(s.results.back().second);
    EXPECT_EQ(std::filesystem::path(s.results.back().first), s.Cover());
    EXPECT_EQ(s.Cover().filename(), "封面地图_screenshot.jpg");
    auto picture = Texture2D::Load(s.Cover());
    ASSERT_TRUE(picture);
    EXPECT_EQ((*picture)->width(), 256);
    EXPECT_EQ((*picture)->height(), 256);
    EXPECT_EQ(s.hud->currentTip(), "地图封面保存成功");
    EXPECT_FALSE(s.shot->isCapturing());
  }
}

TEST(CoverCapture, ASecondRequestWhileBusyChangesNothing) {
  CoverScene s;
  s.shot->CaptureScreenshotMethod1();
  s.shot->CaptureScreenshotMethod1();
  // Read before stepping, because the first capture sets its own tip when it finishes.
  EXPECT_EQ(s.hud->currentTip(), "正在截图，请稍后再试");
  s.app.Step(3);
  EXPECT_EQ(s.results.size(), 1u);
}

TEST(CoverCapture, AFailedWriteKeepsTheOldCoverAndSaysSo) {
  CoverScene s;
  // Plain text in place of a picture, so even a partial write over the old file would show in the
  // comparison below.
  map_folder_test::Write(s.Cover(), "old cover");
  LogCapture log;
  engine::Files::SetWriteFaultForTesting([](const std::filesystem::path& p) { return p.extension() == ".jpg"; });
  s.shot->CaptureScreenshotMethod1();
  s.app.Step(3);
  // Cleared before the assertions, so that a failing one cannot leave the fault on for later
  // tests.
  engine::Files::SetWriteFaultForTesting(nullptr);
  ASSERT_EQ(s.results.size(), 1u);
  EXPECT_EQ(s.results[0], std::make_pair(std::string(), false));
  EXPECT_EQ(map_folder_test::Read(s.Cover()), "old cover");
  EXPECT_EQ(s.hud->currentTip(), "地图封面保存失败");
  EXPECT_TRUE(log.Mentions("截图失败: "));
  EXPECT_FALSE(s.shot->isCapturing()) << "a failure frees the next capture";
}

TEST(CoverCapture, CanvasesReturnToTheStateTheyHad) {
  CoverScene s;
  auto& on = s.app.scene().CreateObject("On").AddComponent<engine::Canvas>();
  auto& off = s.app.scene().CreateObject("Off").AddComponent<engine::Canvas>();
  // Off before the capture starts: it must still be off afterwards, so switching all canvases on
  // at the end would fail here.
  off.SetEnabled(false);
  s.shot->CaptureScreenshotMethod1();
  // Hiding happens in the request itself, before a frame is stepped.
  EXPECT_FALSE(on.enabled()) << "hidden for the picture";
  s.app.Step(3);
  EXPECT_TRUE(on.enabled());
  EXPECT_FALSE(off.enabled());
}

// The listing and deleting helpers see the current folder's JPEGs only: a map folder keeps its
// other files whatever is cleared.
TEST(CoverCapture, ListingAndDeletingTouchOnlyTheFoldersPictures) {
  CoverScene s;
  EXPECT_FALSE(CameraScreenshot::HasScreenshotForMap("封面地图"));
  EXPECT_FALSE(CameraScreenshot::DeleteScreenshotForMap("封面地图"));
  s.shot->CaptureScreenshotMethod1();
  s.app.Step(3);
  const std::filesystem::path folder = s.Cover().parent_path();
  map_folder_test::Write(folder / "extra.jpg", "12345");
  map_folder_test::Write(folder / "notes.txt", "kept");
  ASSERT_EQ(s.shot->GetScreenshotDirectory(), folder);
  // An empty name, a map that has no cover and a name that fails the name check all give nothing.
  for (const char* name : {"", "别的地图", "../外面"}) EXPECT_FALSE(CameraScreenshot::GetScreenshotForMap(name)) << name;
  EXPECT_EQ(CameraScreenshot::GetScreenshotForMap("封面地图"), s.Cover());
  const std::vector<std::filesystem::path> all = s.shot->GetAllScreenshots();
  // The comparison includes the order: "extra.jpg" sorts before the cover, whose name starts with
  // a non-ASCII character.
  EXPECT_EQ(all, (std::vector<std::filesystem::path>{folder / "extra.jpg", s.Cover()}));
  // The 5 is the length of "12345" in extra.jpg; the text file's bytes are not counted.
  EXPECT_EQ(s.shot->GetScreenshotDirectorySize(), std::filesystem::file_size(s.Cover()) + 5);

  EXPECT_FALSE(CameraScreenshot::DeleteScreenshot(folder / "none.jpg"));
  EXPECT_TRUE(CameraScreenshot::DeleteScreenshot(folder / "extra.jpg"));
  EXPECT_FALSE(std::filesystem::exists(folder / "extra.jpg"));
  EXPECT_TRUE(CameraScreenshot::DeleteScreenshotForMap("封面地图"));
  EXPECT_FALSE(CameraScreenshot::HasScreenshotForMap("封面地图"));
  EXPECT_FALSE(CameraScreenshot::DeleteScreenshotForMap("封面地图"));

  // The cover is gone by now, so the count below must be exactly these two.
  for (const char* name : {"a.jpg", "b.jpg"}) map_folder_test::Write(folder / name, "x");
  EXPECT_EQ(s.shot->ClearAllScreenshots(), 2);
  EXPECT_TRUE(s.shot->GetAllScreenshots().empty());
  EXPECT_EQ(map_folder_test::Read(folder / "notes.txt"), "kept");
}

TEST(CoverCapture, AMapNameThatFailsTheNameCheckMakesNoFolder) {
  engine::HeadlessApp app;
  auto& shot = app.scene().CreateObject("Shot").AddComponent<CameraScreenshot>();
  shot.SetMapName("../外面");
  EXPECT_FALSE(shot.OutputPath());
  // Searches the whole persistent tree, since a name with ".." could put the folder somewhere
  // other than among the maps.
  for (const auto& e : std::filesystem::recursive_directory_iterator(engine::Paths::PersistentDataPath()))
    EXPECT_NE(e.path().filename(), "外面") << e.path();
}

}  // namespace
