// The team-mode soldier template: the humanoid box body with its receivers and ragdoll copy, a
// right hand for the gun, a navigation agent sized to the body, an audio source, the minimap
// marker and an animator whose clips swing the boxes.
#include <memory>

#include "ai/soldier/ai.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/humanoid_body.h"

using engine::AnimationClip;
using engine::AnimatorCondition;
using engine::Vector3;

namespace {

// The voxel chunks' layer and the default layer (props and walls): what ends a soldier's sight.
constexpr int kChunkLayer = 12;
constexpr int kSightMask = (1 << 0) | (1 << kChunkLayer);

// Legs swing opposite each other; a faster, wider swing when running.
std::shared_ptr<AnimationClip> StrideClip(const char* name, float length, float swing) {
  auto clip = std::make_shared<AnimationClip>(name, length, true);
  for (int i = 0; i <= 4; ++i) {
    const float t = length * static_cast<float>(i) / 4;
    const float a = (i % 2 == 0 ? 0 : (i == 1 ? swing : -swing));
    clip->AddRotationKey("Body/UpperLeg_L", t, Vector3(a, 0, 0));
    clip->AddRotationKey("Body/UpperLeg_R", t, Vector3(-a, 0, 0));
    clip->AddRotationKey("Body/LowerLeg_L", t, Vector3(a * 0.6f, 0, 0));
    clip->AddRotationKey("Body/LowerLeg_R", t, Vector3(-a * 0.6f, 0, 0));
  }
  return clip;
}

// A short lean of the chest and back, with events at the given times.
std::shared_ptr<AnimationClip> UpperClip(const char* name, float length, float lean,
                                         std::initializer_list<std::pair<float, const char*>> events) {
  auto clip = std::make_shared<AnimationClip>(name, length, false);
  clip->AddRotationKey("Body/Spine_01", 0, Vector3(0, 0, 0));
  clip->AddRotationKey("Body/Spine_01", length * 0.5f, Vector3(lean, 0, 0));
  clip->AddRotationKey("Body/Spine_01", length, Vector3(0, 0, 0));
  for (const auto& [at, fn] : events) clip->AddEvent(at, fn);
  return clip;
}

engine::AnimatorControllerPtr SoldierController() {
  static const engine::AnimatorControllerPtr kController = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    using T = engine::AnimatorParameterType;
    c->AddParameter("walk", T::Bool);
    c->AddParameter("run", T::Bool);
    c->AddParameter("walkType", T::Float);
    for (const char* trigger : {"shoot", "reload", "Grenade", "hit", "knife", "knife2", "knife3"})
      c->AddParameter(trigger, T::Trigger);
    // Base layer: locomotion.
    c->AddState("Idle", std::make_shared<AnimationClip>("Idle", 1, true));
    c->AddState("Walk", StrideClip("Walk", 0.8f, 25));
    c->AddState("Run", StrideClip("Run", 0.5f, 40));
    c->AddTransition("*", "Run", 0.15f).When("run", AnimatorCondition::Mode::If);
    c->AddTransition("*", "Walk", 0.2f)
        .When("walk", AnimatorCondition::Mode::If)
        .When("run", AnimatorCondition::Mode::IfNot);
    c->AddTransition("*", "Idle", 0.2f)
        .When("walk", AnimatorCondition::Mode::IfNot)
        .When("run", AnimatorCondition::Mode::IfNot);
    // Layer 1: the upper body at rest, and what leaves it and comes back.
    const int upper = c->AddLayer("UpperBody", 1);
    c->AddState("Rifle_Idle", std::make_shared<AnimationClip>("Rifle_Idle", 1, true), 1, upper);
    struct Action {
      const char* state;
      const char* trigger;
      std::shared_ptr<AnimationClip> clip;
    };
    const Action actions[] = {
        {"Shoot", "shoot", UpperClip("Shoot", 0.15f, -4, {})},
        {"Reload", "reload", UpperClip("Reload", 1.2f, 15, {{1, "ChangeBullet"}})},
        {"Grenade", "Grenade",
         UpperClip("Grenade", 1.0f, -25, {{0.55f, "AnimEventThrowGrenade"}, {1, "AnimEventThrowGrenadeEnd"}})},
        {"Knife", "knife", UpperClip("Knife", 0.6f, 30, {{0.2f, "PlayAttackSound"}, {0.45f, "KnifeAttack"}})},
        {"Knife2", "knife2", UpperClip("Knife2", 0.6f, 35, {{0.2f, "PlayAttackSound2"}, {0.45f, "KnifeAttack"}})},
        {"Knife3", "knife3", UpperClip("Knife3", 0.8f, 40, {{0.25f, "PlayAttackSound"}, {0.55f, "KnifeAttack"}})},
    };
    for (const Action& a : actions) {
      c->AddState(a.state, a.clip, 1, upper);
      c->AddTransition("*", a.state, 0.05f, upper).When(a.trigger, AnimatorCondition::Mode::If);
      auto& back = c->AddTransition(a.state, "Rifle_Idle", 0.1f, upper);
      back.hasExitTime = true;
      back.exitTime = 1;
    }
    // Layer 2: the flinch of a hit.
    const int flinch = c->AddLayer("Hit", 1);
    c->AddState("idle", std::make_shared<AnimationClip>("idle", 1, true), 1, flinch);
    c->AddState("Hit", UpperClip("Hit", 0.3f, -12, {}), 1, flinch);
    c->AddTransition("*", "Hit", 0.05f, flinch).When("hit", AnimatorCondition::Mode::If);
    auto& back = c->AddTransition("Hit", "idle", 0.1f, flinch);
    back.hasExitTime = true;
    back.exitTime = 1;
    return c;
  }();
  return kController;
}

}  // namespace

engine::GameObject& CreateSoldier(engine::Scene& scene, engine::Transform* parent) {
  HumanoidBody b = CreateHumanoidBody(scene, "AI", {0, 0, 0}, parent);
  engine::GameObject& root = *b.object;
  root.SetActive(false);  // the driver sets it up before its own set-up runs
  engine::GameObject* animated = root.transform().Find("Body") ? &root.transform().Find("Body")->gameObject() : nullptr;
  if (engine::Transform* spine = root.transform().Find("Body/Spine_01")) {
    engine::GameObject& handObject = scene.CreateObject("Hand_R", spine);
    handObject.transform().SetLocalPosition({0.22f, 0.1f, 0.25f});
  }
  auto& agent = root.AddComponent<engine::NavMeshAgent>();
  agent.SetRadius(0.35f);
  agent.SetHeight(1.8f);
  agent.SetSpeed(4.5f);
  agent.SetAngularSpeed(360);
  agent.SetAcceleration(16);
  agent.SetStoppingDistance(0.4f);
  auto& audio = root.AddComponent<engine::AudioSource>();
  auto& anim = root.AddComponent<engine::Animator>();
  anim.SetController(SoldierController());
  engine::GameObject& mapArrow = scene.CreateObject("MapArrow", &root.transform());
  mapArrow.transform().SetLocalPosition({0, 2.6f, 0});

  auto& ai = root.AddComponent<AI>();
  ai.receiver = *b.receiver;
  ai.agent = agent;
  ai.animator = anim;
  ai.audioSource = audio;
  ai.mapArrow = mapArrow;
  ai.safeObstacleMask = kSightMask;
  ai.grenade = HandGrenadeTemplate();
  ai.grenadeData = SoldierGrenadeData();
  ai.handGrenade = true;  // the first life carries one; a rebirth draws by difficulty
  if (animated) {
    ai.body = *animated;
    for (IDamageable* part : b.parts) ai.renderList.emplace_back(part->gameObject());
  }
  return root;
}
