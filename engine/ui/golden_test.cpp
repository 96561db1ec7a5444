// The UI drawn by the GL backend under Mesa's software renderer (SDL's offscreen video driver with
// EGL, or an X server from xvfb-run): the showcase panel compared with a committed picture, every
// character of it present in the font, and the debug windows drawn over it only with dev tools.
// Each test skips, saying why, only where no GL context can be made.
//
// To redraw the golden picture after an intended change: GAME_UPDATE_GOLDEN=1 engine_ui_tests
// --gtest_filter='UiGolden*', then look at engine/ui/testdata/ui_demo_panel.png before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/dev_tools.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/display.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_demo.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

constexpr int kW = 960, kH = 540;
constexpr int kChannelTolerance = 8;     // per channel (rasteriser rounding) ...
constexpr double kOutlierShare = 0.002;  // ... and the share of pixels allowed beyond it
const Color kBackground{0.08f, 0.1f, 0.14f, 1};

std::filesystem::path Golden() { return std::filesystem::path(GAME_TEST_SOURCE_DIR) / "testdata" / "ui_demo_panel.png"; }

class UiGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = Presentation::Create(app.engine(), {.width = kW, .height = kH, .audio = false, .hidden = true});
    if (!p) {
      skipReason = p.error();
      return;
    }
    presentation = std::move(*p);
    ui.Install(app.engine());
    ui.readInput = false;
    auto& cam = app.scene().CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    auto& c = cam.AddComponent<Camera>();
    c.clearFlags = CameraClearFlags::SolidColor;
    c.backgroundColor = kBackground;
    canvas = &UiFactory::CreateCanvas(app.scene(), "Canvas");
  }
  void TearDown() override {
    app.scene().DestroyAll();
    DevTools::SetEnabled(true);
  }
  // The frame as the game's screenshot takes it (read back at the end of the frame).
  std::shared_ptr<Texture2D> DrawFrame() {
    auto file = app.dataDir() / ("frame" + std::to_string(frames++) + ".png");
    ScreenCapture::CaptureScreenshot(file);
    app.Step();
    auto shot = Texture2D::Load(file);
    return shot ? *shot : nullptr;
  }

  HeadlessApp app{1.0 / 60.0, WithPresentation::No};  // the GL display instead
  std::unique_ptr<Presentation> presentation;
  UiSystem ui;
  Canvas* canvas = nullptr;
  std::string skipReason;
  int frames = 0;
};

#define SKIP_WITHOUT_GL() \
  if (!presentation) GTEST_SKIP() << "no GL context here: " << skipReason

// Share of pixels whose channels differ by more than the tolerance.
double OutlierShare(const Texture2D& a, const Texture2D& b) {
  const auto& pa = a.pixels();
  const auto& pb = b.pixels();
  size_t outliers = 0;
  for (size_t i = 0; i < pa.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(static_cast<int>(pa[i + c]) - static_cast<int>(pb[i + c])) > kChannelTolerance) {
        ++outliers;
        break;
      }
  return static_cast<double>(outliers) / (pa.size() / 4);
}

TEST_F(UiGoldenTest, ShowcasePanelMatchesTheGoldenPicture) {
  SKIP_WITHOUT_GL();
  std::vector<std::string> missing;
  LogSubscription watch = Log::Subscribe([&missing](const LogEntry& e) {
    if (e.message.starts_with("no font has the character")) missing.push_back(e.message);
  });
  BuildUiDemoPanel(canvas->transform());
  auto shot = DrawFrame();
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->width(), kW);

  // No missing-glyph boxes: the font has every character the panel shows.
  Font* font = Font::Default();
  ASSERT_NE(font, nullptr);
  for (Text* t : app.scene().FindObjectsOfType<Text>())
    for (char32_t c : DecodeUtf8(t->text()))
      EXPECT_TRUE(c == U' ' || font->HasGlyph(c)) << "U+" << std::hex << static_cast<uint32_t>(c) << " in " << t->text();
  EXPECT_TRUE(missing.empty()) << missing.front();

  if (std::getenv("GAME_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(Golden().parent_path());
    ASSERT_TRUE(shot->SaveToFile(Golden())) << Golden();
    GTEST_SKIP() << "golden picture written: " << Golden();
  }
  auto golden = Texture2D::Load(Golden());
  ASSERT_TRUE(golden) << golden.error();
  ASSERT_EQ((*golden)->width(), kW);
  ASSERT_EQ((*golden)->height(), kH);
  double share = OutlierShare(*shot, **golden);
  if (share > kOutlierShare) {
    auto failed = std::filesystem::temp_directory_path() / "ui_demo_panel_failed.png";
    (void)shot->SaveToFile(failed);
    ADD_FAILURE() << share * 100 << "% of pixels differ from the golden picture; this frame: " << failed;
  }
}

TEST_F(UiGoldenTest, DebugWindowsDrawOverTheUiOnlyWithDevTools) {
  SKIP_WITHOUT_GL();
  Image& cover = UiFactory::CreatePanel(canvas->transform(), "Cover", {0.2f, 0.6f, 0.3f, 1});
  (void)cover;
  auto plain = DrawFrame();
  int pressed = 0;
  EventToken window = DebugGui::AddWindow("调试窗口", [&pressed] {
    DebugGui::Text("帧率 60");
    if (DebugGui::Button("重置")) ++pressed;
  }, {40, 40});
  app.Step(2);  // a new window is measured in its first frame and shown from the next
  auto withWindow = DrawFrame();
  ASSERT_TRUE(plain && withWindow);
  if (!DevTools::kBuiltIn) {  // a build without the developer tools never draws their windows
    EXPECT_FALSE(DebugGui::active());
    EXPECT_TRUE(plain->GetPixel(60, kH - 60) == withWindow->GetPixel(60, kH - 60));
    EXPECT_EQ(pressed, 0);
    return;
  }
  EXPECT_TRUE(DebugGui::active());
  // The window's corner area (top-left of the screen) changed; the far corner did not.
  auto differs = [&](int x, int y) { return !(plain->GetPixel(x, y) == withWindow->GetPixel(x, y)); };
  EXPECT_TRUE(differs(60, kH - 60));
  EXPECT_FALSE(differs(kW - 10, 10));

  DevTools::SetEnabled(false);
  auto off = DrawFrame();
  EXPECT_FALSE(DebugGui::active());
  EXPECT_TRUE(plain->GetPixel(60, kH - 60) == off->GetPixel(60, kH - 60));
  EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace engine
