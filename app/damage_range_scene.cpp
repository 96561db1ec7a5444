#include "app/damage_range_scene.h"

#include <memory>
#include <vector>

#include "economy/fp_weapon_data.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "match/game.h"
#include "match/shooting_range.h"
#include "ui/hit_feedback.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"
#include "world/simple_voxel_system.h"

namespace app {

using namespace engine;

namespace {

constexpr int kGrass = 0, kBrick = 7;  // indices in assets/data/voxel_materials.json
constexpr int kTargets = 5;
constexpr float kRowZ = 14;
constexpr float kShotInterval = 0.2f, kThrowInterval = 4;

GameObject& Boxed(Scene& scene, const char* name, const Vector3& at, const Vector3& size, const Color& color) {
  auto& g = scene.CreateObject(name);
  g.transform().SetPosition(at);
  g.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox(size, color);
  g.AddComponent<MeshRenderer>();
  g.AddComponent<BoxCollider>().SetSize(size);
  return g;
}

// A scripted gun and arm, as a soldier's: bullets at a random target of the row, grenades at its
// middle. It fights for the blue side; the targets are red.
class RangeTurret : public Component {
 public:
  std::vector<Vector3> aims;
  FP_WeaponData rifle, grenade;

  void Start() override {
    receiver_ = GetComponent<IDamageable>();
    pool_ = GetComponent<ProjectilePool>();
    rifle.damage = 25;
    rifle.maxPenetration = 2;
    grenade.damage = 80;
    grenade.explosionRadius = 4;
    grenade.projectileSpeed = 9;
    InvokeRepeating(&RangeTurret::Fire, 0.5f, kShotInterval);
    InvokeRepeating(&RangeTurret::Throw, 1.5f, kThrowInterval);
  }

  void Fire() {
    if (aims.empty() || !pool_) return;
    Projectile* p = pool_->GetProjectile();
    if (!p) return;
    const Vector3 muzzle = transform().position() + Vector3(0, 1.4f, 0);
    const Vector3 aim = aims[Random::Range(0, static_cast<int>(aims.size()))] + Vector3(0, Random::Range(0.3f, 1.7f), 0);
    p->transform().SetPosition(muzzle);
    p->speed = 60;
    p->damage = rifle.damage;
    p->lifeTime = 2;
    p->maxDistance = 60;
    p->impactForce = 3;
    p->Initialize(&rifle, nullptr, aim - muzzle, 0, receiver_);
  }

  void Throw() {
    auto& g = gameObject().scene().CreateObject("HandGrenade");
    const Vector3 hand = transform().position() + Vector3(0.5f, 1.5f, 0);
    g.transform().SetPositionAndRotation(hand, Quat::LookRotation(Vector3(0, 0, kRowZ) - Vector3(0, 0, hand.z)));
    g.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox({0.15f, 0.15f, 0.15f}, {0.2f, 0.35f, 0.2f, 1});
    g.AddComponent<MeshRenderer>();
    auto& nade = g.AddComponent<GrenadeProjectile>();
    nade.useGravity = true;
    nade.isOnce = true;
    nade.upwardAngle = -35;  // tilts the throw upward in our rotation sense
    nade.lifeTime = 1.8f;
    nade.explosionForce = 600;
    nade.renderers.emplace_back(*g.GetComponent<MeshRenderer>());
    nade.Initialize(&grenade, nullptr, g.transform().forward(), 0, receiver_);
  }

 private:
  IDamageable* receiver_ = nullptr;
  ProjectilePool* pool_ = nullptr;
};

void BuildVoxels(Scene& scene) {
  SimpleVoxelSystem* world = CreateAuthoredVoxelWorld(scene);
  if (!world) return;
  const int half = world->mapSize / 2;
  for (int x = -half; x < half; ++x)
    for (int z = -half; z < half; ++z) world->SetVoxelRaw({x, -1, z}, kGrass);
  // A brick wall covering the row's last target.
  for (int x = 3; x <= 5; ++x)
    for (int y = 0; y <= 2; ++y) world->SetVoxelRaw({x, y, 9}, kBrick);
  world->RebuildAllChunks();
}

}  // namespace

void BuildDamageRangeScene(Scene& scene) {
  RenderSettings::Reset();
  RenderSettings::ambientLight = {0.5f, 0.52f, 0.56f};
  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();
  auto& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  cameraObject.AddComponent<Camera>().fieldOfView = 60;
  cameraObject.transform().SetPosition({-9, 5, 2});
  cameraObject.transform().SetRotation(Quat::LookRotation(Vector3(0, 1, kRowZ) - Vector3(-9, 5, 2)));

  // The match side of the range: free camera mode with the armour option on.
  auto& match = scene.CreateObject("Game");
  match.AddComponent<Game>().gameMode = Game::GameMode::freeCam;
  match.AddComponent<ShootingRangeModeManager>().isModeEnabled = true;
  match.AddComponent<EffectPoolManager>();

  BuildVoxels(scene);

  auto& turretObject = Boxed(scene, "Turret", {0, 0.5f, 0}, {0.8f, 1, 0.8f}, {0.3f, 0.35f, 0.45f, 1});
  auto& shooter = turretObject.AddComponent<IDamageable>();
  shooter.team = IDamageable::Team::Blue;
  shooter.invincible = true;
  auto& pool = turretObject.AddComponent<ProjectilePool>();
  pool.projectilePrefab = BulletTemplate();
  auto& turret = turretObject.AddComponent<RangeTurret>();

  for (int i = 0; i < kTargets; ++i) {
    const Vector3 at{-4.0f + 2 * static_cast<float>(i), 0, kRowZ};
    HumanoidBody body = CreateHumanoidBody(scene, "Target", at);
    body.receiver->team = IDamageable::Team::Red;
    if (i == 0) {
      body.receiver->SetHelmetArmor(3, 60);
      body.receiver->SetVestArmor(3, 100);
    }
    body.object->AddComponent<dummy>();
    turret.aims.push_back(at);
  }
  // Loose boxes the blasts throw about.
  for (int i = 0; i < 4; ++i) {
    auto& crate = Boxed(scene, "Crate", {-3.0f + 2 * static_cast<float>(i), 0.25f, kRowZ - 2}, {0.5f, 0.5f, 0.5f},
                        {0.6f, 0.45f, 0.25f, 1});
    crate.AddComponent<Rigidbody>();
  }
}

}  // namespace app
