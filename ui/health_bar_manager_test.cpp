// The player's health bar: bound to a receiver, the number and the bars follow its health; healing
// stays within the maximum; without a receiver nothing changes.
#include "ui/health_bar_manager.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "weapons/damage/idamageable.h"

namespace {

// Builds a HUD with both bars and the number, and a receiver on a separate player object. The two
// are left unbound: a test calls Initialize itself, or omits it to try the unbound state.
class HealthBarTest : public ::testing::Test {
 protected:
  HealthBarTest() {
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene(), "HUD");
    bar = &canvas.gameObject().AddComponent<HealthBarManager>();
    bar->healthBar = engine::UiFactory::CreateImage(canvas.transform(), "Bar");
    bar->healthBarAnim = engine::UiFactory::CreateImage(canvas.transform(), "BarAnim");
    bar->healthText = engine::UiFactory::CreateText(canvas.transform(), "Number", "");
    receiver = &app.scene().CreateObject("Player").AddComponent<IDamageable>();
  }
  // Lives as long as the fixture, so the raw pointers below into its scene stay usable for a whole
  // test.
  engine::HeadlessApp app;
  HealthBarManager* bar = nullptr;
  IDamageable* receiver = nullptr;
};

TEST_F(HealthBarTest, AddHealthStaysWithinTheMaximum) {
  bar->Initialize(*receiver);
  struct Case {
    float health, add, after;
    const char* text;
  };
  // Covers a plain heal, two heals cut off at the maximum (90 + 20 gives 100) and a loss cut off
  // at 0 (10 - 30).
  const Case cases[] = {{50, 20, 70, "70"}, {90, 20, 100, "100"}, {100, 5, 100, "100"}, {10, -30, 0, "0"}};
  for (const Case& k : cases) {
    receiver->health = k.health;
    bar->AddHealth(k.add);
    EXPECT_FLOAT_EQ(receiver->health, k.after);
    EXPECT_EQ(bar->healthText->text(), k.text);
    // No test sets the maximum, so this division relies on the receiver's default being 100.
    EXPECT_FLOAT_EQ(bar->healthBar->fillAmount(), k.after / 100);
  }
}

TEST_F(HealthBarTest, TheDelayedBarCatchesUp) {
  bar->Initialize(*receiver);
  receiver->health = 40;
  bar->UpdateHealthBar();
  EXPECT_FLOAT_EQ(bar->healthBar->fillAmount(), 0.4f);
  // No time has been stepped since the update, so the delayed bar still stands near the 1 that
  // Initialize gave it.
  EXPECT_GT(bar->healthBarAnim->fillAmount(), 0.9f) << "the loss stays visible for a moment";
  // One second outlasts the default animation of 0.8 seconds, so the tween has finished.
  app.StepSeconds(1);
  EXPECT_NEAR(bar->healthBarAnim->fillAmount(), 0.4f, 1e-3f);
}

TEST_F(HealthBarTest, WithoutAReceiverNothingChanges) {
  // A dash can't come from formatting a health value, so finding it afterwards proves the number
  // was not written.
  bar->healthText->SetText("—");
  bar->AddHealth(20);
  bar->UpdateHealthBar();
  EXPECT_EQ(bar->healthText->text(), "—");
  EXPECT_FLOAT_EQ(bar->GetCurrentHealthRatio(), 1);
}

}  // namespace
