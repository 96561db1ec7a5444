// The humanoid body soldiers, range targets and the tests build on: a box-built animated body
// under a root receiver (with its head, its ragdoll and its part receivers on the "AI" layer) and
// the ragdoll copy of the same bone names, hidden until the body falls.
//
//   HumanoidBody b = CreateHumanoidBody(scene, "Target", {0, 0, 5});
//   b.receiver->owner = &rangeTarget;
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

class IDamageable;
class RagdollController;

struct HumanoidBody {
  engine::GameObject* object = nullptr;    // the root: receiver and ragdoll controller
  IDamageable* receiver = nullptr;
  RagdollController* ragdoll = nullptr;
  std::vector<IDamageable*> parts;         // in the order of kHumanoidBones
};

inline constexpr const char* kHumanoidBones[] = {"Head", "Spine_01", "UpperLeg_L", "UpperLeg_R", "LowerLeg_L",
                                                 "LowerLeg_R"};

// Gives `part` a box mesh of `size` in `color` and its renderer, lit or (for tracers and flashes) unlit.
void DressAsBox(engine::GameObject& part, const engine::Vector3& size, const engine::Color& color, bool lit = true);
// A new object under `parent` (none: a root) at the local position, dressed as a box.
engine::GameObject& CreateBox(engine::Scene& scene, const char* name, engine::Transform* parent,
                              const engine::Vector3& localPosition, const engine::Vector3& size,
                              const engine::Color& color, bool lit = true);

// The physics layer "AI" (named on first use when the layer table does not have it).
int AiLayer();

HumanoidBody CreateHumanoidBody(engine::Scene& scene, const std::string& name, const engine::Vector3& position,
                                engine::Transform* parent = nullptr);

// The template tool of the ragdoll: a receiver on each body-part box under `root` by its name
// ("Head" 3, upper legs 0.7, lower legs 0.4, "Spine_01" 1), inactive boxes included; answers the
// receivers under `root`. Each run adds new components.
std::vector<IDamageable*> 初始化IDamageable(RagdollController& ragdoll);
