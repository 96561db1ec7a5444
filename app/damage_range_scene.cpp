#include "app/damage_range_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "ai/soldier/ai_weapon.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "app/range_targets.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "match/game.h"
#include "match/shooting_range.h"
#include "ui/hit_feedback.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/humanoid_body.h"
#include "world/simple_voxel_system.h"

namespace app {

using namespace engine;

namespace {

constexpr int kGrass = 0, kBrick = 7;  // indices in assets/data/voxel_materials.json
constexpr int kTargets = 5;
constexpr float kRowZ = 14;
constexpr float kFirstShot = 0.5f, kThrowInterval = 4;
constexpr float kTracerSpeed = 60;

GameObject& Boxed(Scene& scene, const char* name, const Vector3& at, const Vector3& size, const Color& color) {
  auto& g = CreateBox(scene, name, nullptr, at, size, color);  // a root: local is world
  g.AddComponent<BoxCollider>().SetSize(size);
  return g;
}

// A scripted arm and a soldier's rifle: bursts at random parts of the row, grenades at its middle.
// It fights for the blue side; the targets are red.
class RangeTurret : public Component {
 public:
  std::vector<Vector3> aims;  // the standing targets' parts
  FP_WeaponData rifle, grenade;

  void Start() override {
    receiver_ = GetComponent<IDamageable>();
    auto& gun = AiRifleTemplate()(gameObject().scene(), &transform());
    gun.transform().SetLocalPosition({0.45f, 0.9f, 0});
    weapon_ = gun.GetComponent<AiWeapon>();
    // The template's rifle, its bullets slowed so that the tracers are seen crossing the range.
    if (weapon_->weaponData) rifle = *weapon_->weaponData;
    rifle.projectileSpeed = kTracerSpeed;
    weapon_->weaponData = &rifle;
    weapon_->damageable = receiver_;
    weapon_->currentAmmo = rifle.maxAmmo;
    grenade.damage = 80;
    grenade.explosionRadius = 4;
    grenade.projectileSpeed = 9;
    InvokeRepeating(&RangeTurret::Throw, 1.5f, kThrowInterval);
  }

  void Update() override {
    if (aims.empty() || !weapon_ || Time::time() < kFirstShot) return;
    if (!weapon_->CanShoot()) return;
    const Vector3 aim = aims[Random::Range(0, static_cast<int>(aims.size()))];
    Transform& gun = weapon_->transform();
    gun.SetRotation(Quat::LookRotation(aim - gun.position()));
    weapon_->Shoot(aim);
  }

  AiWeapon* weapon() const { return weapon_; }

  void Throw() {
    static const Prefab grenadeTemplate = HandGrenadeTemplate();
    auto& g = grenadeTemplate(gameObject().scene(), nullptr);
    const Vector3 hand = transform().position() + Vector3(0.5f, 1.5f, 0);
    g.transform().SetPositionAndRotation(hand, Quat::LookRotation(Vector3(0, 0, kRowZ) - Vector3(0, 0, hand.z)));
    auto& nade = *g.GetComponent<GrenadeProjectile>();
    nade.explosionForce = 600;
    nade.Initialize(&grenade, nullptr, g.transform().forward(), 0, receiver_);
  }

 private:
  IDamageable* receiver_ = nullptr;
  AiWeapon* weapon_ = nullptr;
};

// The armour worn shows on the standing body and on its ragdoll alike.
void DressArmour(Scene& scene, GameObject& body) {
  const Color kArmour{0.25f, 0.32f, 0.2f, 1};
  for (auto* part : body.GetComponentsInChildren<BoxCollider>(true)) {
    const std::string& n = part->gameObject().name();
    if (n != "Head" && n != "Spine_01") continue;
    const bool head = n == "Head";
    auto& piece = scene.CreateObject(head ? "Helmet" : "Vest", &part->transform());
    piece.transform().SetLocalPosition({0, head ? 0.1f : 0.05f, 0});
    DressAsBox(piece, head ? Vector3(0.3f, 0.12f, 0.3f) : Vector3(0.46f, 0.5f, 0.31f), kArmour);
  }
}

void BuildVoxels(Scene& scene) {
  SimpleVoxelSystem* world = CreateAuthoredVoxelWorld(scene);
  if (!world) return;
  const int half = world->mapSize / 2;
  for (int x = -half; x < half; ++x)
    for (int z = -half; z < half; ++z) world->SetVoxelRaw({x, -1, z}, kGrass);
  // A brick wall on the line of fire to the row's last target.
  for (int x = 2; x <= 4; ++x)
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
  // From the turret's left, so the row spreads across the picture and the tracers cross it.
  const Vector3 eye{-6.5f, 3, 6.5f}, lookAt{1, 0.9f, 12.5f};
  cameraObject.transform().SetPosition(eye);
  cameraObject.transform().SetRotation(Quat::LookRotation(lookAt - eye));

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
  auto& turret = turretObject.AddComponent<RangeTurret>();

  const std::vector<HumanoidBody> row = BuildTargetRow(scene, {-4, 0, kRowZ}, {2, 0, 0}, kTargets);
  row.front().receiver->SetHelmetArmor(3, 60);
  row.front().receiver->SetVestArmor(3, 100);
  DressArmour(scene, *row.front().object);
  for (const HumanoidBody& body : row)
    for (IDamageable* part : body.parts) turret.aims.push_back(part->transform().position());
  // Loose boxes the blasts throw about, behind the row (out of the line of fire).
  for (int i = 0; i < 4; ++i) {
    auto& crate = Boxed(scene, "Crate", {-3.0f + 2 * static_cast<float>(i), 0.25f, kRowZ + 1.5f}, {0.5f, 0.5f, 0.5f},
                        {0.6f, 0.45f, 0.25f, 1});
    crate.AddComponent<Rigidbody>();
  }
}

}  // namespace app
