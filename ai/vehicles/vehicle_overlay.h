// The development overlay of the vehicles: held paths, the arc test's spokes and samples and the
// tracked controller's path lines, gathered as coloured segments for a scene to draw. Off by
// default; builds without developer tools gather and compute nothing.
#pragma once

#include <vector>

#include "engine/core/dev_tools.h"
#include "engine/core/math.h"

namespace Motorcade {

class VehicleController;

struct OverlaySegment {
  engine::Vector3 from, to;
  engine::Color color;
};

class VehicleOverlay {
 public:
  static bool Enabled() { return engine::DevTools::kBuiltIn && on_; }
  static void SetEnabled(bool on) { on_ = on; }

  // Lines of the physics step: a step's first line drops those of earlier frames.
  static void StepLine(const engine::Vector3& from, const engine::Vector3& to, const engine::Color& color);
  static const std::vector<OverlaySegment>& StepLines() { return stepLines_; }

  // A held path: green lines between corners, a 0.5 cube and a faint sphere of the clearance at
  // every corner but the last, a red 0.8 cube at the last.
  static void AppendPath(const VehicleController& vehicle, std::vector<OverlaySegment>& out);
  static void AppendWireCube(const engine::Vector3& centre, float size, const engine::Color& color,
                             std::vector<OverlaySegment>& out);
  static void AppendWireSphere(const engine::Vector3& centre, float radius, const engine::Color& color,
                               std::vector<OverlaySegment>& out);
  static void Clear() { stepLines_.clear(); }

 private:
  static inline bool on_ = false;
  static inline long long stepFrame_ = -1;
  static inline std::vector<OverlaySegment> stepLines_;
};

}  // namespace Motorcade
