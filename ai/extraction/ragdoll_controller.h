// The ragdoll switch and pushes of a human body. The least version: fighters without a ragdoll
// body yet (the player's first-person rig has none) accept the calls and keep the last push, so
// the body the damage side builds later gets it; nothing moves.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

class RagdollController : public engine::Component {
 public:
  bool isRagdoll = false;

  // The body goes limp, pushed by `force`.
  void EnableRagdoll(const engine::Vector3& force);
  void DisableRagdoll();
  // A push of the named body part (a hit's impact).
  void ApplyForce(const engine::Vector3& force, const std::string& partName);

  const engine::Vector3& lastForce() const { return lastForce_; }
  const std::string& lastPart() const { return lastPart_; }

 private:
  engine::Vector3 lastForce_{0, 0, 0};
  std::string lastPart_;
};
