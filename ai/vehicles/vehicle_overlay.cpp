/*
 * Turns vehicle paths and single debug lines into coloured segments. The Append functions only add
 * to the caller's list, while StepLine fills one list shared by all vehicles.
 */
#include "ai/vehicles/vehicle_overlay.h"

#include <cmath>

#include "ai/vehicles/vehicle_controller.h"
#include "engine/core/time.h"
#include "engine/render/line_bars.h"

namespace Motorcade {

using engine::Vector3;

void VehicleOverlay::StepLine(const Vector3& from, const Vector3& to, const engine::Color& color) {
  if (!Enabled()) return;
  // The first line of a new frame empties the list. If no line comes, the old ones stay.
  if (engine::Time::frameCount() != stepFrame_) {
    stepLines_.clear();
    stepFrame_ = engine::Time::frameCount();
  }
  stepLines_.push_back({from, to, color});
}

void VehicleOverlay::AppendWireCube(const Vector3& centre, float size, const engine::Color& color,
                                    std::vector<OverlaySegment>& out) {
  std::vector<engine::LineSegment> edges;
  // The edges are built from the lowest corner, so a 0.5 cube starts 0.25 below its centre on each
  // axis.
  engine::AppendCubeEdges(centre - Vector3(size * 0.5f), size, edges);
  for (const auto& e : edges) out.push_back({e.from, e.to, color});
}

void VehicleOverlay::AppendWireSphere(const Vector3& centre, float radius, const engine::Color& color,
                                      std::vector<OverlaySegment>& out) {
  constexpr int kSegments = 24;
  // One circle around each axis, 3 * 24 = 72 segments in all.
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < kSegments; ++i) {
      auto at = [&](int k) {
        const float t = 2 * engine::Mathf::PI * static_cast<float>(k) / kSegments;
        Vector3 v{0, 0, 0};
        v[(axis + 1) % 3] = std::cos(t) * radius;
        v[(axis + 2) % 3] = std::sin(t) * radius;
        return centre + v;
      };
      out.push_back({at(i), at(i + 1), color});
    }
  }
}

void VehicleOverlay::AppendPath(const VehicleController& vehicle, std::vector<OverlaySegment>& out) {
  const auto& corners = vehicle.corners();
  if (corners.empty()) return;
  const engine::Color green{0, 1, 0, 1}, faint{0, 1, 0, 0.1f}, red{1, 0, 0, 1};
  // Written as i + 1 to avoid subtracting from an unsigned size. A single corner gets just the red
  // cube.
  for (size_t i = 0; i + 1 < corners.size(); ++i) {
    out.push_back({corners[i], corners[i + 1], green});
    AppendWireCube(corners[i], 0.5f, green, out);
    AppendWireSphere(corners[i], vehicle.PathEdgeDistance, faint, out);
  }
  AppendWireCube(corners.back(), 0.8f, red, out);
}

}  // namespace Motorcade
