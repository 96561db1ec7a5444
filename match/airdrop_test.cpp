/*
 * Flies one airdrop in a headless app and checks the plane's position and active state.
 */
#include "match/airdrop.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"

namespace {

TEST(Airdrop, ThePlaneCrossesOnceAndACallDuringTheFlightIsIgnored) {
  engine::HeadlessApp app;
  auto& plane = app.scene().CreateObject("Plane");
  plane.SetActive(false);
  auto& drop = app.scene().CreateObject("airdrop").AddComponent<airdrop>();
  drop.plane = plane;
  drop.flightTime = 4;
  drop.StartFly();
  EXPECT_TRUE(drop.isFlying);
  EXPECT_TRUE(plane.activeSelf());
  app.StepSeconds(2);
  EXPECT_NEAR(plane.transform().position().x, 0, 0.5f) << "half way at half time";
  drop.StartFly();  // ignored: the plane goes on from where it is
  app.Step(1);
  EXPECT_GT(plane.transform().position().x, 0);
  // The steps add up to just over flightTime 4, counted from the first StartFly. Had the second
  // call restarted the flight, the plane would still be in the air here.
  app.StepSeconds(2.1);
  EXPECT_FALSE(drop.isFlying);
  EXPECT_FALSE(plane.activeSelf());
  drop.StartFly();
  EXPECT_TRUE(drop.isFlying);
  // No step runs after StartFly, so the start position -40 is set by the call itself.
  EXPECT_NEAR(plane.transform().position().x, -40, 0.01f);
  app.engine().Shutdown();
}

}  // namespace
