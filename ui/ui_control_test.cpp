// The match tip strip: shown on its own overlay canvas above the HUD, replaced by a newer tip,
// gone after its time.
#include "ui/ui_control.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/testing/headless_app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_factory.h"
#include "economy/experience_manager.h"
#include "ui/kill_new_ui.h"

namespace {

using engine::Text;

// The texts a person would see: active labels of the scene.
bool OnScreen(engine::Scene& scene, const std::string& text) {
  for (Text* t : scene.FindObjectsOfType<Text>())
    if (t->text() == text && t->gameObject().activeInHierarchy()) return true;
  return false;
}

TEST(UiControlTip, ShowsOnTopReplacesAndGoesAfterItsTime) {
  engine::HeadlessApp app{0.05};
  engine::UiFactory::CreateCanvas(app.scene(), "HUD");
  auto& ui = app.scene().CreateObject("UiControl").AddComponent<UiControl>();
  ui.ShowTip("已保存");
  ASSERT_TRUE(ui.tipShown());
  EXPECT_TRUE(OnScreen(app.scene(), "已保存"));
  auto* canvas = ui.tipStrip->GetComponentInParent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_GT(canvas->sortingOrder, 0) << "drawn over the HUD";
  EXPECT_FALSE(ui.tipStrip->GetComponent<engine::Graphic>()->raycastTarget) << "it takes no pointer";

  app.StepSeconds(UiControl::kTipSeconds - 0.5);
  ui.ShowTip("地图已自动保存");  // replaces the first and starts its own time
  EXPECT_FALSE(OnScreen(app.scene(), "已保存"));
  EXPECT_TRUE(OnScreen(app.scene(), "地图已自动保存"));
  EXPECT_EQ(ui.currentTip(), "地图已自动保存");
  app.StepSeconds(UiControl::kTipSeconds - 0.5);
  EXPECT_TRUE(ui.tipShown());
  app.StepSeconds(0.6);
  EXPECT_FALSE(ui.tipShown());
  EXPECT_FALSE(OnScreen(app.scene(), "地图已自动保存"));
  EXPECT_EQ(app.scene().FindObjectsOfType<engine::Canvas>(true).size(), 2u) << "one strip, reused";
  ui.ShowTip("");  // an empty tip shows nothing
  EXPECT_FALSE(ui.tipShown());
}

}  // namespace

// A kill reaches the score feed with its reason; only a headshot plays the banner's headshot mark.
TEST(UiControlKillTip, ReasonAndBannerByKind) {
  struct Case {
    bool assist, head;
    const char* line;
    int banners;
  };
  const Case cases[] = {
      {false, false, "击杀敌人 +100", 0},
      {false, true, "爆头击杀敌人 +200", 1},
      {true, true, "辅助击杀 +200", 1},
      {true, false, "辅助击杀 +100", 0},
  };
  for (const Case& c : cases) {
    engine::HeadlessApp app{0.05};
    auto& hud = app.scene().CreateObject("HUD");
    auto& ui = hud.AddComponent<UiControl>();
    auto& banner = hud.AddComponent<KillNewUi>();
    auto& feed = hud.AddComponent<ExperienceManager>();
    ui.ShowKillTip("Soldier", c.assist, c.head, c.head ? 200 : 100);
    ASSERT_EQ(feed.queuedLines.size(), 1u) << c.line;
    EXPECT_EQ(feed.queuedLines[0], c.line);
    EXPECT_EQ(banner.shownCount, c.banners) << c.line;
    if (c.banners) EXPECT_TRUE(banner.lastHead && banner.lastIndex == 0);
  }
}
