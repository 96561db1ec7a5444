/*
 * Builds a six-box humanoid twice under one root: an animated body that takes hits, and a hidden
 * ragdoll copy whose bones have rigid bodies and joints. Both are filled from the same table, so a
 * bone and its body part share name, place and size. The root is assembled while inactive: boxes
 * first, then joints, controller and receivers, and it is switched on only when the receiver knows
 * its head. The template tool that turns named boxes into part receivers also works on bodies
 * built elsewhere, provided the controller's root is set first.
 */
#include "weapons/damage/humanoid_body.h"

#include <iterator>

#include "ai/bodies/ragdoll_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "weapons/damage/idamageable.h"

namespace {
constexpr int kDefaultAiLayer = 9;
constexpr engine::Color kBodyColor{0.78f, 0.62f, 0.45f, 1}, kRagdollColor{0.7f, 0.5f, 0.38f, 1};

// `parent` is the bone a ragdoll bone hangs from (-1: the free trunk); `joint` is the meeting
// point as a fraction of the bone's half height (+1 its top, -1 its bottom).
struct Bone {
  const char* name;
  engine::Vector3 at, size;
  IDamageable::bodyPart part;
  int parent;
  float joint;
};
// Row order matters: `parent` is a row index, so LowerLeg_L's 2 means UpperLeg_L, and inserting a
// row shifts every index after it. The Head row has to stay first because CreateHumanoidBody takes
// the first part as the head.
const Bone kBones[] = {
    {"Head", {0, 1.7f, 0}, {0.25f, 0.25f, 0.25f}, IDamageable::bodyPart::头, 1, -1},
    {"Spine_01", {0, 1.2f, 0}, {0.4f, 0.7f, 0.25f}, IDamageable::bodyPart::身体, -1, 0},
    {"UpperLeg_L", {-0.12f, 0.65f, 0}, {0.15f, 0.4f, 0.15f}, IDamageable::bodyPart::大腿, 1, 1},
    {"UpperLeg_R", {0.12f, 0.65f, 0}, {0.15f, 0.4f, 0.15f}, IDamageable::bodyPart::大腿, 1, 1},
    {"LowerLeg_L", {-0.12f, 0.22f, 0}, {0.12f, 0.44f, 0.12f}, IDamageable::bodyPart::四肢, 2, 1},
    {"LowerLeg_R", {0.12f, 0.22f, 0}, {0.12f, 0.44f, 0.12f}, IDamageable::bodyPart::四肢, 3, 1},
};

// Holds the fallen body together: each bone hinges loosely at the point it meets its parent.
void JoinRagdollBones(engine::GameObject* const (&bones)[std::size(kBones)]) {
  for (size_t i = 0; i < std::size(kBones); ++i) {
    const Bone& b = kBones[i];
    if (b.parent < 0) continue;
    auto& joint = bones[i]->AddComponent<engine::ConfigurableJoint>();
    // The anchor is local to the bone. The head is 0.25 high, so -1 gives y = -0.125, which is
    // 1.575 in the body and close to the trunk's top at 1.2 + 0.35 = 1.55.
    joint.SetAnchor({0, b.joint * b.size.y / 2, 0});
    // Locked linear motion keeps the bones from drifting apart; only the limited angles below let
    // them bend.
    joint.xMotion = joint.yMotion = joint.zMotion = engine::ConfigurableJointMotion::Locked;
    joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = engine::ConfigurableJointMotion::Limited;
    joint.lowAngularXLimit = -60;
    joint.highAngularXLimit = 60;
    joint.angularYLimit = 20;
    joint.angularZLimit = 30;
    joint.SetConnectedBody(bones[b.parent]->GetComponent<engine::Rigidbody>());
  }
}

}  // namespace

engine::GameObject& CreateBox(engine::Scene& scene, const char* name, engine::Transform* parent,
                              const engine::Vector3& localPosition, const engine::Vector3& size,
                              const engine::Color& color, bool lit) {
  auto& g = scene.CreateObject(name, parent);
  g.transform().SetLocalPosition(localPosition);
  DressAsBox(g, size, color, lit);
  return g;
}

void DressAsBox(engine::GameObject& part, const engine::Vector3& size, const engine::Color& color, bool lit) {
  // A mesh renderer draws nothing without a material; one shared per shader, tints go to instances.
  static const engine::MaterialPtr kLit =
      std::make_shared<engine::Material>(engine::Shader::Find("Custom/LitVertexColor"));
  static const engine::MaterialPtr kUnlit =
      std::make_shared<engine::Material>(engine::Shader::Find("Unlit/VertexColor"));
  // The colour goes into the mesh, which is why two shared materials are enough for boxes of every
  // colour.
  part.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::CreateBox(size, color);
  part.AddComponent<engine::MeshRenderer>().SetSharedMaterial(lit ? kLit : kUnlit);
}

int AiLayer() {
  int layer = engine::LayerMask::NameToLayer("AI");
  if (layer < 0) {
    engine::LayerMask::SetLayerName(kDefaultAiLayer, "AI");
    layer = kDefaultAiLayer;
  }
  return layer;
}

std::vector<IDamageable*> 初始化IDamageable(RagdollController& ragdoll) {
  engine::GameObject* body = ragdoll.root.get();
  if (!body) return {};
  // The collider list is rebuilt on each run, while receivers from an earlier run stay on their
  // objects.
  ragdoll.colliders.clear();
  // Inactive ones too: templates are set up before they are switched on.
  for (auto* box : body->GetComponentsInChildren<engine::BoxCollider>(true)) {
    ragdoll.colliders.emplace_back(*box);
    const std::string& n = box->gameObject().name();
    // Zero marks a box that is no known body part: it stays in the collider list but gets no
    // receiver. Names have to match exactly.
    float multiplier = 0;
    if (n == "Head") multiplier = 3;
    else if (n == "UpperLeg_L" || n == "UpperLeg_R") multiplier = 0.7f;
    else if (n == "LowerLeg_L" || n == "LowerLeg_R") multiplier = 0.4f;
    else if (n == "Spine_01") multiplier = 1;
    if (multiplier > 0) box->gameObject().AddComponent<IDamageable>().damageMultiplier = multiplier;
  }
  return body->GetComponentsInChildren<IDamageable>(true);
}

HumanoidBody CreateHumanoidBody(engine::Scene& scene, const std::string& name, const engine::Vector3& position,
                                engine::Transform* parent) {
  const int layer = AiLayer();
  HumanoidBody out;
  // Built inactive so the receiver wakes with its head set (the head part's multiplier).
  engine::GameObject& root = scene.CreateObject(name, parent);
  root.SetActive(false);
  // This is a world position, even when the root hangs under a parent.
  root.transform().SetPosition(position);
  engine::GameObject& animated = scene.CreateObject("Body", &root.transform());
  engine::GameObject& copy = scene.CreateObject("Ragdoll", &root.transform());
  engine::GameObject* copyBones[std::size(kBones)] = {};
  for (size_t i = 0; i < std::size(kBones); ++i) {
    const Bone& b = kBones[i];
    engine::GameObject& part = scene.CreateObject(b.name, &animated.transform());
    part.SetLayer(layer);
    part.transform().SetLocalPosition(b.at);
    part.AddComponent<engine::BoxCollider>().SetSize(b.size);
    DressAsBox(part, b.size, kBodyColor);
    engine::GameObject& bone = scene.CreateObject(b.name, &copy.transform());
    bone.transform().SetLocalPosition(b.at);
    bone.AddComponent<engine::BoxCollider>().SetSize(b.size);
    // Kinematic bones are not moved by gravity or forces while the copy waits.
    bone.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    DressAsBox(bone, b.size, kRagdollColor);
    copyBones[i] = &bone;
  }
  // Joining needs a second pass: the head in row 0 hangs from the trunk in row 1, which does not
  // exist yet when the head is made.
  JoinRagdollBones(copyBones);
  copy.SetActive(false);
  out.ragdoll = &root.AddComponent<RagdollController>();
  out.ragdoll->root = animated;
  out.ragdoll->currentRagdoll = copy;
  out.receiver = &root.AddComponent<IDamageable>();
  for (IDamageable* part : 初始化IDamageable(*out.ragdoll)) {
    // With `root` set, a hit on the part is passed on to the root receiver's health instead of its
    // own.
    part->root = *out.receiver;
    for (const Bone& b : kBones)
      if (part->name() == b.name) part->part = b.part;
    out.parts.push_back(part);
  }
  out.receiver->ragdollController = *out.ragdoll;
  // Has to be set before the root is switched on, because the receiver's Awake reads it to replace
  // the tool's 3 on the head with 2.
  out.receiver->HeadTransform = out.parts.front()->gameObject();
  root.SetActive(true);
  out.object = &root;
  return out;
}
