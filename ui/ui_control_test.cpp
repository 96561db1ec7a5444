// The match tip strip: shown on its own overlay canvas above the HUD, replaced by a newer tip,
// gone after its time.
#include "ui/ui_control.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/testing/headless_app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_factory.h"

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
