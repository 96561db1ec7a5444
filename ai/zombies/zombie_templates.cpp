/*
 * Builds the zombie templates in code. ZombieTemplate returns a function that the pool calls for
 * each copy; it looks up the kind's figures with LookOf, then makes the body, its agent and the
 * Zombie on one root object.
 */
#include "ai/zombies/zombie_templates.h"

#include "ai/zombies/zombie.h"
#include "engine/nav/nav.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/idamageable.h"

namespace {

struct Look {
  const char* name;
  float scale;
  engine::Color color;
  float health, speed;
};

Look LookOf(ZombieKind kind) {
  switch (kind) {
    case ZombieKind::Elite: return {"EliteZombie", 1.15f, {0.4f, 0.65f, 0.3f, 1}, 200, 3.8f};
    case ZombieKind::Boss: return {"BossZombie", 1.5f, {0.65f, 0.55f, 0.25f, 1}, 1000, 3.0f};
    default: return {"Zombie", 1, {0.6f, 0.9f, 0.45f, 1}, 100, 3.5f};
  }
}

}  // namespace

engine::Prefab ZombieTemplate(ZombieKind kind) {
  // Captures the kind by value, because the function outlives this call.
  return [kind](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    const Look look = LookOf(kind);
    HumanoidBody body = CreateHumanoidBody(scene, look.name, {0, 0, 0}, parent);
    engine::GameObject& root = *body.object;
    root.transform().SetLocalScale({look.scale, look.scale, look.scale});
    for (auto* r : root.GetComponentsInChildren<engine::MeshRenderer>(true))
      if (auto m = r->material()) m->SetColor("_Color", look.color);
    body.receiver->team = IDamageable::Team::Red;
    auto& agent = root.AddComponent<engine::NavMeshAgent>();
    // Grows with the body: at scale 1.5 the boss gets a radius of 0.525 and a height of 2.7.
    agent.SetRadius(0.35f * look.scale);
    agent.SetHeight(1.8f * look.scale);
    auto& z = root.AddComponent<Zombie>();
    // GetZombie overwrites this health with the pool's maxHealth, but does not itself set the
    // speed.
    z.health = look.health;
    z.speed = look.speed;
    z.isBoss = kind == ZombieKind::Boss;
    return root;
  };
}
