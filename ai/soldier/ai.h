// The team-mode soldier, for now the least of it: a capsule in its team colour carrying a damage
// receiver, ticked in batches by the match driver, paused and resumed with the match. At 0
// health it reports its death and kill, counts a respawn against its team, leaves the tick list
// and hides; 3 s later it is reborn at a respawn point of its side. Perception, patrol and
// fighting come with the soldier's own issues.
//
//   GameObject& soldier = CreateSoldier(scene, nullptr);   // built inactive: set it up, then activate
#pragma once

#include "ai/soldier/ai_weapon.h"
#include "engine/anim/anim.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "match/match_ai.h"
#include "weapons/damage/idamageable.h"

class AI : public MatchAI, public IDamageOwner {
 public:
  static constexpr float kRebornSeconds = 3;

  float baseHealth = 100;
  engine::Ref<IDamageable> receiver;
  engine::Ref<engine::GameObject> body;  // hidden while dead
  engine::Ref<engine::Animator> animator;  // handed to the weapon it carries
  engine::Color blueColor{0.2f, 0.45f, 0.95f, 1}, redColor{0.9f, 0.25f, 0.2f, 1}, neutralColor{0.85f, 0.75f, 0.2f, 1};

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void TickAI() override {}
  void PauseAI() override;
  void ResumeAI() override;
  void SetKnifeModeStatus(bool knife) override { knifeMode_ = knife; }
  IDamageable* damageable() const override { return receiver.get(); }

  void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy, engine::GameObject* source,
                  float damage, bool isHead) override;
  DamageOwnerKind Kind() const override { return DamageOwnerKind::Soldier; }
  void Reborn();

  bool paused() const { return paused_; }
  int pauseCalls() const { return pauseCalls_; }
  bool knifeMode() const { return knifeMode_; }
  bool dead() const { return dead_; }
  engine::Color teamColor() const;

 private:
  void Over(IDamageable* attacker);
  void ShowBody(bool shown);
  bool paused_ = false;
  int pauseCalls_ = 0;
  bool knifeMode_ = false;
  bool dead_ = false;
  engine::Color bodyColor_{0, 0, 0, 0};
};

// Links between separate parts of a built map's navigation mesh; none are made yet.
class AdvancedNavMeshLinkGenerator : public engine::Component {
 public:
  void ClearAllLinks() {}
  void GenerateNavLinks() {}
};

// The soldier template: root "AI" (capsule collider, receiver, AI) and its "Body", built inactive.
engine::GameObject& CreateSoldier(engine::Scene& scene, engine::Transform* parent);
