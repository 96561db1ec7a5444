/*
 * Builds the figure from a single table, kBones, which gives the node tree, box sizes, masses and
 * joint limits. BuildCopy turns the table into nodes twice, once for the animated copy and once
 * for the ragdoll, so both trees carry the same names and rest pose. Clip keys its poses by the
 * paths PathOf derives from that table. BuildBoxHumanoid then adds the bone map and animator to
 * the first copy, bodies and joints to the second, and ties the two together through ActiveRaggy.
 * Table order matters: a bone's parent has to stand above it.
 */
#include "ai/bodies/box_humanoid.h"

#include <memory>
#include <string>

#include "engine/anim/anim.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/render/components.h"
#include "engine/render/render.h"

using namespace engine;

namespace {

struct BoneSpec {
  HumanBodyBones bone;
  // BuildCopy reads bones[parent] while still filling that array, and the joint loop needs the
  // parent's Rigidbody to exist, so a parent's index must be lower than the bone's own.
  int parent;  // index into kBones, -1 for the copy's root
  // Relative to the parent bone, so heights add up along the chain. For a lower leg: 0.98 - 0.08 -
  // 0.44 = 0.46, and its box, centred 0.22 lower and 0.44 tall, ends at 0.02 above the root.
  Vector3 localPosition;
  Vector3 size;  // the box hangs from the bone along +Y (up) or -Y (down) by `offsetY`
  float offsetY;
  float mass;
  // Joint limits in degrees (Y, the middle axis of the decomposition, under 80); 0 locks the axis.
  float xLow, xHigh, yLimit, zLimit;
};

// Knees bend the foot back (+X), elbows the hand forward (-X).
const BoneSpec kBones[] = {
    {HumanBodyBones::Hips, -1, {0, 0.98f, 0}, {0.34f, 0.2f, 0.2f}, 0, 10, 0, 0, 0, 0},
    {HumanBodyBones::Spine, 0, {0, 0.1f, 0}, {0.36f, 0.5f, 0.22f}, 0.25f, 10, -30, 30, 20, 20},
    {HumanBodyBones::Head, 1, {0, 0.55f, 0}, {0.22f, 0.25f, 0.22f}, 0.15f, 4, -40, 40, 45, 30},
    {HumanBodyBones::LeftUpperArm, 1, {-0.25f, 0.48f, 0}, {0.1f, 0.32f, 0.1f}, -0.16f, 2, -100, 100, 60, 80},
    {HumanBodyBones::LeftLowerArm, 3, {0, -0.32f, 0}, {0.09f, 0.3f, 0.09f}, -0.15f, 1.5f, -120, 5, 0, 0},
    {HumanBodyBones::RightUpperArm, 1, {0.25f, 0.48f, 0}, {0.1f, 0.32f, 0.1f}, -0.16f, 2, -100, 100, 60, 80},
    {HumanBodyBones::RightLowerArm, 5, {0, -0.32f, 0}, {0.09f, 0.3f, 0.09f}, -0.15f, 1.5f, -120, 5, 0, 0},
    {HumanBodyBones::LeftUpperLeg, 0, {-0.1f, -0.08f, 0}, {0.14f, 0.44f, 0.14f}, -0.22f, 5, -90, 90, 30, 40},
    {HumanBodyBones::LeftLowerLeg, 7, {0, -0.44f, 0}, {0.12f, 0.44f, 0.12f}, -0.22f, 3, -5, 110, 0, 0},
    {HumanBodyBones::RightUpperLeg, 0, {0.1f, -0.08f, 0}, {0.14f, 0.44f, 0.14f}, -0.22f, 5, -90, 90, 30, 40},
    {HumanBodyBones::RightLowerLeg, 9, {0, -0.44f, 0}, {0.12f, 0.44f, 0.12f}, -0.22f, 3, -5, 110, 0, 0},
};
constexpr int kBoneCount = static_cast<int>(std::size(kBones));

// For the Y and Z axes, whose single limit is symmetric. Elbows and knees have 0 for both and so
// become hinges about X.
ConfigurableJointMotion MotionFor(float limit) {
  return limit > 0 ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Locked;
}

// The bone's path below the animator's object ("Hips/Spine/Head").
std::string PathOf(int i) {
  std::string path(HumanBoneName(kBones[i].bone));
  // Climbs to the root and puts each parent's name in front. For index 4 the parents are 3, 1, 0
  // and then -1, which ends the loop. The names have to match those BuildCopy gives the nodes, or
  // the clip's keys find no bone.
  for (int p = kBones[i].parent; p >= 0; p = kBones[p].parent) path = std::string(HumanBoneName(kBones[p].bone)) + "/" + path;
  return path;
}

// One copy: bones with box colliders and a child "Mesh" box each.
void BuildCopy(Scene& scene, GameObject& copyRoot, const Color& color, GameObject* bones[]) {
  // Created at the first call and shared by both copies and by later figures.
  static const MaterialPtr kLit = std::make_shared<Material>(Shader::Find("Custom/LitVertexColor"));
  for (int i = 0; i < kBoneCount; ++i) {
    const BoneSpec& b = kBones[i];
    Transform& parent = b.parent < 0 ? copyRoot.transform() : bones[b.parent]->transform();
    GameObject& bone = scene.CreateObject(std::string(HumanBoneName(b.bone)), &parent);
    bone.transform().SetLocalPosition(b.localPosition);
    auto& box = bone.AddComponent<BoxCollider>();
    box.SetSize(b.size);
    box.SetCenter({0, b.offsetY, 0});
    GameObject& mesh = scene.CreateObject("Mesh", &bone.transform());
    // The same offset as the collider's centre, so the visible box and the colliding one coincide.
    mesh.transform().SetLocalPosition({0, b.offsetY, 0});
    mesh.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox(b.size, color);
    mesh.AddComponent<MeshRenderer>().SetSharedMaterial(kLit);
    bones[i] = &bone;
  }
}

// Two equal keys, at 0 and 1 second, hold a still pose. Bones at rest are keyed as well, so a clip
// describes the whole body. With 40 degrees the knee gets +40, inside its joint range of -5 to
// 110, and the elbow -40, inside -120 to 5.
AnimationClipPtr Clip(const char* name, float kneeDegrees, float elbowDegrees) {
  auto clip = std::make_shared<AnimationClip>(name, 1.0f, true);
  for (int i = 0; i < kBoneCount; ++i) {
    Vector3 euler{0, 0, 0};
    HumanBodyBones bone = kBones[i].bone;
    if (bone == HumanBodyBones::LeftLowerLeg || bone == HumanBodyBones::RightLowerLeg) euler.x = kneeDegrees;
    if (bone == HumanBodyBones::LeftLowerArm || bone == HumanBodyBones::RightLowerArm) euler.x = -elbowDegrees;
    for (float t : {0.0f, 1.0f}) {
      clip->AddRotationKey(PathOf(i), t, euler);
    }
  }
  return clip;
}

}  // namespace

BoxHumanoid BuildBoxHumanoid(Scene& scene, const Vector3& position, const Color& color) {
  BoxHumanoid h;
  h.root = &scene.CreateObject("Figure");
  h.root->transform().SetPosition(position);
  h.animated = &scene.CreateObject("Animated", &h.root->transform());
  h.ragdoll = &scene.CreateObject("Ragdoll", &h.root->transform());

  GameObject* animatedBones[kBoneCount];
  GameObject* ragdollBones[kBoneCount];
  BuildCopy(scene, *h.animated, color, animatedBones);
  BuildCopy(scene, *h.ragdoll, color, ragdollBones);

  auto& map = h.animated->AddComponent<BoneMap>();
  for (int i = 0; i < kBoneCount; ++i) map.SetBone(kBones[i].bone, &animatedBones[i]->transform());
  // One controller serves all figures, since the clips address bones by path and not by object.
  static const AnimatorControllerPtr kController = [] {
    auto c = std::make_shared<AnimatorController>();
    c->AddState(kStandState, Clip(kStandState, 0, 0));
    c->AddState(kBentState, Clip(kBentState, kBentDegrees, kBentDegrees));
    return c;
  }();
  h.animator = &h.animated->AddComponent<Animator>();
  h.animator->SetController(kController);

  for (int i = 0; i < kBoneCount; ++i) {
    const BoneSpec& b = kBones[i];
    auto& rb = ragdollBones[i]->AddComponent<Rigidbody>();
    rb.SetMass(b.mass);
    rb.SetAngularDrag(0.5f);
    rb.SetMaxAngularVelocity(20);
    // The hips have no parent to be joined to and stay a free body; the other bones hang from them
    // through joints.
    if (b.parent < 0) continue;
    auto& joint = ragdollBones[i]->AddComponent<ConfigurableJoint>();
    joint.SetAxes(Vec3::right, Vec3::up);
    joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
    // X has separate low and high limits, and low may be negative, so the axis is free to turn
    // when the range is not empty rather than when a limit is above 0.
    joint.angularXMotion = b.xLow < b.xHigh ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Locked;
    joint.angularYMotion = MotionFor(b.yLimit);
    joint.angularZMotion = MotionFor(b.zLimit);
    joint.lowAngularXLimit = b.xLow;
    joint.highAngularXLimit = b.xHigh;
    joint.angularYLimit = b.yLimit;
    joint.angularZLimit = b.zLimit;
    // The parent's body was added in an earlier pass of this loop.
    joint.SetConnectedBody(ragdollBones[b.parent]->GetComponent<Rigidbody>());
  }

  // The object references and axes are filled in before the three Setup calls, which build the
  // lists for this pair of copies.
  h.raggy = &h.animated->AddComponent<ActiveRaggy>();
  h.raggy->animatedObject = *h.animated;
  h.raggy->ragdollObject = *h.ragdoll;
  h.raggy->animator = *h.animator;
  h.raggy->autoDisableColliders = true;
  h.raggy->configuration.alongAxis = ActiveRaggy::SignedAxis::Y;
  h.raggy->configuration.forwardAxis = ActiveRaggy::SignedAxis::Z;
  h.raggy->configuration.rightAxis = ActiveRaggy::SignedAxis::X;
  h.raggy->SetupSerializedTransformLists();
  h.raggy->SetupSerializedRagdollLists();
  h.raggy->SetupSerializedColliderLists();
  return h;
}
