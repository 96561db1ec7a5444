// The knockable figure of the vehicle and ragdoll demo: the box-built humanoid with its driven
// ragdoll, knocked down every 6 s with a push and getting up 3 s later where it lies; K knocks it
// down at once. A camera follows `followNode()`, kept at the body's hips.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

class ActiveRaggy;

class KnockableFigure : public engine::Component {
 public:
  static constexpr float kKnockPeriod = 6;  // seconds from one knock to the next
  static constexpr float kLieTime = 3;      // seconds on the ground before getting up
  static constexpr float kPushSpeed = 4;    // metres per second, sideways, plus a little up

  engine::Ref<ActiveRaggy> raggy;
  engine::Ref<engine::GameObject> follow;

  engine::Transform& followNode() const { return follow->transform(); }
  // Goes limp now; gets up kLieTime later and falls again kKnockPeriod later.
  void KnockDown();

  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  float nextKnock_ = 0, getUpAt_ = -1;
  int knocks_ = 0;
};

// Builds the figure standing at `position` and its driver; the driver is returned for the camera.
KnockableFigure& AddKnockableFigure(engine::Scene& scene, engine::Vector3 position);
