// The development overlay: what a held path draws, and that builds without developer tools draw
// nothing.
#include "ai/vehicles/vehicle_overlay.h"

#include <gtest/gtest.h>

#include "ai/vehicles/wheeled_vehicle_controller.h"
#include "engine/testing/headless_app.h"

namespace vehicle_test {
namespace {

using engine::Vector3;

// Fills the inherited corner list directly, so a path can be drawn without a mesh or planning.
class PathHolder : public Motorcade::WheeledVehicleController {
 public:
  void Hold(std::vector<Vector3> corners) { _corners = std::move(corners); }
};

int Count(const std::vector<Motorcade::OverlaySegment>& segments, const engine::Color& c) {
  int n = 0;
  // Alpha has to be compared too, as green and faint differ in nothing else. Exact equality works
  // because the colours are passed through unchanged.
  for (const auto& s : segments) n += s.color.r == c.r && s.color.g == c.g && s.color.b == c.b && s.color.a == c.a;
  return n;
}

TEST(VehicleOverlay, APathDrawsLinesCubesAndSpheresWithARedEnd) {
  engine::HeadlessApp app;
  auto& holder = app.scene().CreateObject("Car").AddComponent<PathHolder>();
  std::vector<Motorcade::OverlaySegment> out;
  Motorcade::VehicleOverlay::AppendPath(holder, out);
  EXPECT_TRUE(out.empty()) << "no path, nothing drawn";

  const Vector3 a{0, 1, 0}, b{10, 1, 0}, c{10, 1, 10};
  holder.Hold({a, b, c});
  Motorcade::VehicleOverlay::AppendPath(holder, out);
  const engine::Color green{0, 1, 0, 1}, faint{0, 1, 0, 0.1f}, red{1, 0, 0, 1};
  // Three corners give two lines, and the first two corners give a cube of 12 edges each: 26 green
  // segments.
  EXPECT_EQ(Count(out, green), 2 + 2 * 12) << "two lines and a cube at each corner but the last";
  EXPECT_EQ(Count(out, red), 12);
  EXPECT_GT(Count(out, faint), 0);
  for (const auto& s : out) {
    // Red is the only one of the three colours with a red part, so this picks out the last
    // corner's cube.
    if (s.color.r == 1) {  // the last corner's cube: 0.8 on a side around it
      EXPECT_LE(std::abs(s.from.x - c.x), 0.4f + 1e-5f);
      EXPECT_LE(std::abs(s.to.z - c.z), 0.4f + 1e-5f);
      EXPECT_NEAR(glm::distance(s.from, s.to), 0.8f, 1e-5f);
    } else if (s.color.a < 1) {  // clearance spheres at the first two corners
      // A segment does not say which sphere it belongs to, so its start may lie at the clearance
      // from either corner.
      const float ra = glm::distance(s.from, a), rb = glm::distance(s.from, b);
      EXPECT_TRUE(std::abs(ra - holder.PathEdgeDistance) < 1e-4f || std::abs(rb - holder.PathEdgeDistance) < 1e-4f);
    }
  }
}

// The steps build on each other: a line while off, a line after switching on, then a line one
// frame later. Without developer tools the list stays empty throughout.
TEST(VehicleOverlay, IsOffByDefaultAndAbsentWithoutDeveloperTools) {
  engine::HeadlessApp app;
  EXPECT_FALSE(Motorcade::VehicleOverlay::Enabled());
  Motorcade::VehicleOverlay::StepLine({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1});
  EXPECT_TRUE(Motorcade::VehicleOverlay::StepLines().empty()) << "off: nothing gathered";
  Motorcade::VehicleOverlay::SetEnabled(true);
  EXPECT_EQ(Motorcade::VehicleOverlay::Enabled(), engine::DevTools::kBuiltIn);
  Motorcade::VehicleOverlay::StepLine({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1});
  EXPECT_EQ(Motorcade::VehicleOverlay::StepLines().size(), engine::DevTools::kBuiltIn ? 1u : 0u);
  // Moves the frame count on. Within the same frame the next line would be added to the first,
  // giving two.
  app.Step(1);
  Motorcade::VehicleOverlay::StepLine({0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1});
  EXPECT_EQ(Motorcade::VehicleOverlay::StepLines().size(), engine::DevTools::kBuiltIn ? 1u : 0u)
      << "a later frame's first line replaces the earlier frame's";
  // The switch and the lines are static and outlive the app, so a later test in the same run would
  // otherwise start with the overlay on.
  Motorcade::VehicleOverlay::SetEnabled(false);
  Motorcade::VehicleOverlay::Clear();
}

}  // namespace
}  // namespace vehicle_test
