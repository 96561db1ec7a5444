// The vehicle demo as a person sees it: both vehicles drive their tours on the baked field, Tab
// moves the camera along its list, M hands the followed vehicle to the keys, the wheel zooms.
#include <gtest/gtest.h>

#include "ai/vehicles/vehicle_input.h"
#include "ai/vehicles/vehicle_overlay.h"
#include "app/ragdoll_figure.h"
#include "app/vehicle_demo_scene.h"
#include "engine/input/input.h"
#include "engine/nav/nav.h"
#include "engine/testing/headless_app.h"

namespace app {
namespace {

using namespace engine;

// The phases share one running app and build on each other: the camera's index is still 0 until
// Tab is tapped, and all that follows the tap acts on the tracked vehicle.
TEST(VehicleDemo, BothVehiclesTourTheFieldAndTheCameraFollowsTheList) {
  HeadlessApp app;
  BuildVehicleDemoScene(app.scene());
  // Asked before the first step, so the bake must have happened inside the build call itself.
  EXPECT_FALSE(NavMesh::CalculateTriangulation().indices.empty()) << "baked when built";
  GameObject* camera = GameObject::Find("Main Camera");
  ASSERT_NE(camera, nullptr);
  auto* follow = camera->GetComponent<DemoFollowCamera>();
  ASSERT_NE(follow, nullptr);
  ASSERT_EQ(follow->targets.size(), 3u) << "the car, the tracked vehicle and the figure";
  // The list holds a body of the figure, while KnockableFigure may sit on a parent of it, hence
  // the search upwards.
  auto* figure = follow->targets[2]->GetComponentInParent<KnockableFigure>();
  ASSERT_NE(figure, nullptr);
  std::vector<VehicleTour*> tours;
  std::vector<Vector3> start;
  // Only entries 0 and 1 carry a tour; entry 2 is the figure, which is measured through its own
  // follow node.
  for (size_t i = 0; i < 2; ++i) {
    auto& t = follow->targets[i];
    tours.push_back(t->GetComponent<VehicleTour>());
    ASSERT_NE(tours.back(), nullptr);
    start.push_back(t->transform().position());
  }
  // Only the figure stands on its square.
  EXPECT_LT(glm::distance(figure->followNode().position(), kVehicleDemoFigureSpot), 1.5f);

  app.StepSeconds(40);
  EXPECT_LT(glm::distance(figure->followNode().position(), kVehicleDemoFigureSpot), 4.0f)
      << "knocked down and up again where it lay, never run over or thrown far";
  for (size_t i = 0; i < tours.size(); ++i) {
    SCOPED_TRACE(follow->targets[i]->name());
    EXPECT_GT(tours[i]->next, 1) << "a second target was handed out after the first path ended";
    EXPECT_GT(glm::distance(follow->targets[i]->transform().position(), start[i]), 20.0f);
    // up().y is the cosine of the tilt, so 0.85 accepts a lean of up to about 32 degrees.
    EXPECT_GT(follow->targets[i]->transform().up().y, 0.85f) << "upright";
  }

  EXPECT_EQ(follow->current(), &follow->targets[0]->transform());
  app.input().TapKey(KeyCode::Tab);
  app.Step(1);
  EXPECT_EQ(follow->current(), &follow->targets[1]->transform());
  // The camera needs some frames to travel to its new target; with the default distance of 16 the
  // limit below is 19.
  app.Step(30);
  EXPECT_LT(glm::distance(camera->transform().position(), follow->current()->position()), follow->distance + 3)
      << "the camera came to the tracked vehicle";
  const float before = follow->distance;
  app.input().Scroll({0, 2});
  app.Step(1);
  EXPECT_LT(follow->distance, before) << "the wheel zooms in";

  auto* input = follow->targets[1]->GetComponent<Motorcade::VehicleInput>();
  app.input().TapKey(KeyCode::M);
  app.Step(1);
  EXPECT_TRUE(input->ManualInput);
  // Held rather than tapped, as the throttle has to stay at 1 over all ten steps.
  app.input().PressKey(KeyCode::UpArrow);
  app.Step(10);
  EXPECT_EQ(input->throttle(), 1) << "driven by the keys";
  app.input().ReleaseKey(KeyCode::UpArrow);
  app.input().TapKey(KeyCode::M);
  app.Step(1);
  EXPECT_FALSE(input->ManualInput);

  // The second tap of O also leaves the overlay's switch off at the end of the test.
  if constexpr (DevTools::kBuiltIn) {
    EXPECT_FALSE(Motorcade::VehicleOverlay::Enabled()) << "off by default";
    app.input().TapKey(KeyCode::O);
    app.Step(5);
    EXPECT_TRUE(Motorcade::VehicleOverlay::Enabled());
    EXPECT_NE(GameObject::Find("OverlayLayer"), nullptr) << "something is drawn";
    app.input().TapKey(KeyCode::O);
    app.Step(1);
    EXPECT_FALSE(Motorcade::VehicleOverlay::Enabled());
  }
}

}  // namespace
}  // namespace app
