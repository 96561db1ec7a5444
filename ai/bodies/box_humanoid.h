// A humanoid of 11 box bones (hips, spine, head, upper and lower arms and legs) built twice under
// one root for ActiveRaggy: the animated copy (animator with a standing and a bent clip, bone map,
// renderers, colliders; ActiveRaggy on its root) and beside it the ragdoll copy (the same nodes
// with rigid bodies and configurable joints on the bones' own axes, connected to the parent
// bone). Bones run along their local +Y, face +Z and have +X to their right.
#pragma once

#include "ai/bodies/active_raggy.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Animator;
}  // namespace engine

struct BoxHumanoid {
  engine::GameObject* root = nullptr;      // the common root
  engine::GameObject* animated = nullptr;  // carries the animator, the bone map and `raggy`
  engine::GameObject* ragdoll = nullptr;
  engine::Animator* animator = nullptr;
  ActiveRaggy* raggy = nullptr;
};

// Animator states of the figure: every bone at rest, and knees and elbows bent by 40 degrees.
inline constexpr const char* kStandState = "Stand";
inline constexpr const char* kBentState = "Bent";
inline constexpr float kBentDegrees = 40;

// The figure with its feet at `position`, set up (lists filled) and ready to start.
BoxHumanoid BuildBoxHumanoid(engine::Scene& scene, const engine::Vector3& position, const engine::Color& color);
