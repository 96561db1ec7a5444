// One shot of the weapon in hand on the test map, headless: the view ray against the map, the
// spread, the recoil (view kick, model kick, camera shake) and the projectiles taken from the
// weapon's own pool and armed at the muzzle. A rifle shot (one projectile) and a shotgun shot (8
// pellets). Every 200 shots a frame is stepped outside the timing, so the bullets, with a short
// life, go back to the pool. Goals: under 20 us for the rifle, under 50 us for the shotgun, and no
// allocation per shot once the pool is warm (the counter "allocs/shot"). A knife blow with two
// receivers in its cone (goal under 20 us). Then a whole frame while the fire button is held.
#include <benchmark/benchmark.h>

#include "app/test_map_scene.h"
#include "bench/alloc_counter.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "player/fp_camera_look.h"
#include "player/fp_controller.h"
#include "player/mouse_cursor_manager.h"
#include "ui/cam_shake.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"


using namespace engine;

namespace {

constexpr int kShotsPerFrame = 200;

struct Lane {
  PhysicsWorld world;
  HeadlessApp app;
  FP_Weapon* weapon = nullptr;
  FP_CameraLook* look = nullptr;
  std::shared_ptr<FP_WeaponData> data = std::make_shared<FP_WeaponData>();

  explicit Lane(int pellets) {
    PhysicsWorld::SetCurrent(&world);
    PhysicsWorld::Install(app.engine());
    Random::InitState(7);
    app::BuildTestMapScene(app.scene());
    app.Step(5);
    GameObject& body = FP_Controller::instance->gameObject();
    if (!FP_WeaponController::instance) body.AddComponent<FP_WeaponController>();
    look = FP_CameraLook::instance;
    if (Camera* cam = Camera::main()) app.scene().CreateObject("CamShake", &cam->transform()).AddComponent<CamShake>();
    data->weaponName = pellets > 1 ? "霰弹枪" : "HK-416";
    data->weaponDataType = pellets > 1 ? WeaponDataType::霰弹枪 : WeaponDataType::步枪;
    data->bulletCount = pellets;
    data->projectileLifeTime = 0.001f;  // back in the pool with the next frame
    auto& go = app.scene().CreateObject("Weapon", &FP_WeaponController::instance->transform());
    go.transform().SetLocalPosition({0.2f, 1.4f, 0.3f});
    weapon = &go.AddComponent<FP_Weapon>();
    auto& pool = go.AddComponent<ProjectilePool>();
    pool.initialSize = pool.maxPoolSize = kShotsPerFrame * pellets + pellets;
    pool.projectilePrefab = BulletTemplate();
    weapon->projectilePool = pool;
    weapon->model = app.scene().CreateObject("Model", &go.transform());
    weapon->SetWeaponData(data);
    weapon->InitAmmo();
    FP_WeaponController::instance->infiniteAmmo = true;
    app.Step(2);
  }
  ~Lane() {
    app.engine().Shutdown();
    PhysicsWorld::SetCurrent(nullptr);
  }
  void Shoot() {
    const Transform& eye = look->pitchNode->transform();
    weapon->Shoot(eye.position(), eye.forward());
  }
};

// Argument: pellets a shot.
void BM_Shot(benchmark::State& state) {
  Lane lane(static_cast<int>(state.range(0)));
  for (int i = 0; i < kShotsPerFrame; ++i) lane.Shoot();  // warm-up
  lane.app.Step(2);
  long shots = 0, allocations = 0;
  for (auto _ : state) {
    const long before = bench::Allocations();
    lane.Shoot();
    allocations += bench::Allocations() - before;
    if (++shots % kShotsPerFrame == 0) {
      state.PauseTiming();
      lane.app.Step(2);
      state.ResumeTiming();
    }
  }
  state.counters["allocs/shot"] = static_cast<double>(allocations) / static_cast<double>(shots);
}
BENCHMARK(BM_Shot)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// Takes every hit and never falls.
struct StandingOwner : IDamageOwner {
  void TakeDamage(const FP_WeaponData*, float, IDamageable*, GameObject*, float, bool) override {}
  DamageOwnerKind Kind() const override { return DamageOwnerKind::RangeTarget; }
};

// One light knife blow on the test map with two enemy bodies in its cone, 1.2 m ahead: the cone
// query, each body's nearest part struck once, the view ray for the wall cut, the hit marker and
// the zoom punch. Every 200 blows a frame is stepped outside the timing and health restored.
void BM_KnifeBlow(benchmark::State& state) {
  Lane lane(1);
  lane.data->weaponName = "军用匕首";
  lane.data->weaponType = WeaponType::Melee;
  lane.data->weaponDataType = WeaponDataType::近战武器;
  lane.data->damage = 50;
  lane.data->fireRate = 0;
  const Transform& eye = lane.look->pitchNode->transform();
  Vector3 ahead = eye.forward();
  ahead.y = 0;
  ahead = glm::normalize(ahead);
  const Vector3 right = glm::cross(Vector3(0, 1, 0), ahead);
  const Vector3 feet = FP_Controller::instance->transform().position();
  StandingOwner owner;
  std::vector<IDamageable*> receivers;
  for (float side : {-0.35f, 0.35f}) {
    HumanoidBody b = CreateHumanoidBody(lane.app.scene(), "Target", feet + ahead * 1.2f + right * side);
    b.receiver->team = IDamageable::Team::Red;
    b.receiver->owner = &owner;
    receivers.push_back(b.receiver);
  }
  auto restore = [&] {
    for (IDamageable* r : receivers) r->health = r->maxHealth = 1e9f;
  };
  restore();
  lane.app.Step(2);
  auto blow = [&] { return lane.weapon->MeleeAttack(false, eye.position(), eye.forward()); };
  if (blow() != 2) {
    state.SkipWithError("the blow does not reach both bodies");
    return;
  }
  long blows = 0, allocations = 0;
  for (auto _ : state) {
    const long before = bench::Allocations();
    benchmark::DoNotOptimize(blow());
    allocations += bench::Allocations() - before;
    if (++blows % kShotsPerFrame == 0) {
      state.PauseTiming();
      lane.app.Step(2);
      restore();
      state.ResumeTiming();
    }
  }
  state.counters["allocs/blow"] = static_cast<double>(allocations) / static_cast<double>(blows);
}
BENCHMARK(BM_KnifeBlow)->Unit(benchmark::kMicrosecond);

// A whole 1/90 s frame of the test map with the rifle in hand and the fire button held: one shot
// every 0.1 s, bullets living 3 s. Goal: far inside a 2 ms match frame.
void BM_FiringFrame(benchmark::State& state) {
  Lane lane(1);
  lane.data->projectileLifeTime = 3;
  FP_WeaponController* set = FP_WeaponController::instance;
  set->currentWeapon = *lane.weapon;
  MouseCursorManager::LockCursor();
  lane.app.Step(2);
  lane.app.input().PressMouse(0);
  const int before = lane.weapon->shotCount;
  for (auto _ : state) lane.app.Step(1, 1.0 / 90);
  state.counters["shots/frame"] =
      static_cast<double>(lane.weapon->shotCount - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FiringFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
