#include "weapons/damage/au.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"

namespace {

engine::AudioClipPtr Clip(const char* name) {
  return engine::AudioClip::FromSamples(name, std::vector<int16_t>(1000, 100), 1, 1000);
}

// Each attack sound plays once on the object's own source, and only when that source and its
// clip exist; a missing part is skipped without a fault.
TEST(WeaponSounds, AttackSoundsPlayOnlyWithTheirSourceAndClip) {
  struct Case {
    bool source, clip1, clip2;
    int first, second;
  };
  for (const Case& c : {Case{true, true, true, 1, 1}, Case{true, true, false, 1, 0}, Case{true, false, true, 0, 1},
                        Case{false, true, true, 0, 0}}) {
    engine::HeadlessApp app;
    auto& weapon = app.scene().CreateObject("Weapon");
    if (c.source) weapon.AddComponent<engine::AudioSource>().playOnAwake = false;
    auto& sounds = weapon.AddComponent<au>();
    if (c.clip1) sounds.attackClip = Clip("attack");
    if (c.clip2) sounds.attackClip2 = Clip("attack2");
    sounds.PlayAttackSound();
    sounds.PlayAttackSound2();
    app.Step();
    EXPECT_EQ(app.audio().CountPlaying("attack"), c.first) << c.source << c.clip1 << c.clip2;
    EXPECT_EQ(app.audio().CountPlaying("attack2"), c.second) << c.source << c.clip1 << c.clip2;
  }
}

}  // namespace
