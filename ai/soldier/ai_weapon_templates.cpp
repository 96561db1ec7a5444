/*
 * Builds the soldiers' guns and knife out of plain boxes and hands them out as prefabs, functions
 * that make a fresh object each time they run. A fixed Spec per weapon goes through TemplateOf
 * into Build, which looks up the weapon record and bullet item by name, fills the AiWeapon and
 * adds the parts a gun or a knife needs. The record table, the item database and the sounds are
 * made at first use and shared by the weapons built later. A failed lookup yields null, and
 * building goes on without that record.
 */
#include "ai/soldier/ai_weapon_templates.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ai/soldier/ai_weapon.h"
#include "economy/fp_weapon_data.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/physics/physics.h"
#include "inventory/container_item.h"
#include "inventory/grid_item_database.h"
#include "match/game.h"
#include "weapons/damage/au.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/projectile_pool.h"

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

// The table is loaded on the first call and lives until the program ends, so weapons can hold the
// returned pointer without owning it. A table that fails to load becomes an empty one: that
// warning appears once, then each lookup logs its own miss and returns null.
const FP_WeaponData* WeaponDataNamed(std::string_view weaponName) {
  static const weapons table = [] {
    auto loaded = LoadWeapons();
    if (!loaded) engine::Log::Warning("士兵武器：无法读取武器表：" + loaded.error());
    return loaded ? std::move(*loaded) : weapons{};
  }();
  for (const auto& d : table.weaponDatas)
    if (d && d->weaponName == weaponName) return d.get();
  engine::Log::Warning("士兵武器：找不到武器数据 " + std::string(weaponName));
  return nullptr;
}

// Works like WeaponDataNamed, with the database kept by a static shared pointer so that its items
// stay valid for the weapons pointing at them. After a failed load, lookups quietly return null
// without a second try.
const game::GridItemData* ItemNamed(std::string_view name) {
  static const std::shared_ptr<game::GridItemDatabase> db = [] {
    auto loaded = game::LoadItemDatabase(game::DefaultItemTablePath());
    if (!loaded) engine::Log::Warning("士兵武器：无法读取物品表：" + loaded.error());
    return loaded ? *loaded : nullptr;
  }();
  return db ? db->FindByName(name) : nullptr;
}

// A short sound made once: a decaying noise burst (a shot) or a softer rising and falling one (a
// swing). A fixed generator keeps the game's seeded draws untouched.
engine::AudioClipPtr Synth(const char* name, float seconds, bool swing) {
  constexpr int kRate = 22050;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<int16_t> samples(static_cast<size_t>(n));
  uint32_t state = 0x9e3779b9u;
  float low = 0;
  for (int i = 0; i < n; ++i) {
    // Unsigned overflow wraps, which this generator counts on. Dropping the low 8 bits leaves 24,
    // which a float holds exactly, so noise lies from -1 up to but not including 1.
    state = state * 1664525u + 1013904223u;
    const float noise = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    const float t = static_cast<float>(i) / static_cast<float>(n);
    // A smoothing filter: each sample moves 60% of the way to the new noise for a shot, but only
    // 15% for a swing, which dulls the hiss.
    low += (noise - low) * (swing ? 0.15f : 0.6f);
    // The shot starts at 0.8 and has faded to about 0.009 halfway through; the swing is silent at
    // both ends and peaks at 0.35 in the middle. Since low stays within -1 to 1, the scaled
    // product fits 16 bits.
    const float envelope = swing ? std::sin(t * 3.14159f) * 0.35f : std::exp(-t * 9) * 0.8f;
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(low * envelope * 32767);
  }
  return engine::AudioClip::FromSamples(name, std::move(samples), 1, kRate);
}

const engine::AudioClipPtr& ShotSound() {
  static const engine::AudioClipPtr clip = Synth("ai_shot", 0.18f, false);
  return clip;
}
const engine::AudioClipPtr& SwingSound() {
  static const engine::AudioClipPtr clip = Synth("ai_knife_swing", 0.22f, true);
  return clip;
}

// A few bright sparks at the muzzle, one burst a shot.
engine::ParticleSystem& MuzzleFlash(GameObject& firePoint) {
  auto& flash = firePoint.AddComponent<engine::ParticleSystem>();
  flash.main.playOnAwake = false;
  flash.main.loop = false;
  flash.main.duration = 0.05f;
  flash.main.startLifetime = {0.04f, 0.07f};
  flash.main.startSpeed = {1, 3};
  flash.main.startSize = {0.08f, 0.16f};
  flash.main.startColor = {1, 0.8f, 0.3f, 1};
  flash.emission.rateOverTime = 0;
  flash.emission.bursts = {{0, 6}};
  flash.shape.radius = 0.03f;
  return flash;
}

// The constants below fill these fields by position, so a new field in the middle shifts the
// values after it.
struct Spec {
  const char* objectName;
  const char* dataName;
  const char* itemName;    // the weapon item dropped as loot; none for the knife
  const char* bulletName;  // its bullet item; none for the knife
  float spread[3];
  int minBullets, maxBullets;
  float length;  // of the body along +z; the muzzle sits at its end
  bool gun;
};

constexpr Color kMetal{0.18f, 0.19f, 0.21f, 1}, kGrip{0.32f, 0.24f, 0.16f, 1}, kBlade{0.7f, 0.72f, 0.75f, 1};

GameObject& Build(engine::Scene& s, engine::Transform* parent, const Spec& spec) {
  auto& root = s.CreateObject(spec.objectName, parent);
  auto& source = root.AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  source.spatialBlend = 1;
  auto& sounds = root.AddComponent<au>();
  auto& w = root.AddComponent<AiWeapon>();
  w.weaponData = WeaponDataNamed(spec.dataName);
  // Without a record the magazine keeps the class default of 30.
  if (w.weaponData) w.currentAmmo = w.weaponData->maxAmmo;
  w.boltSpread1 = spec.spread[0];
  w.boltSpread2 = spec.spread[1];
  w.boltSpread3 = spec.spread[2];
  w.boltSpread = spec.spread[1];
  w.minRandomBullets = spec.minBullets;
  w.maxRandomBullets = spec.maxBullets;
  if (spec.itemName) w.weaponName = spec.itemName;
  if (spec.bulletName) w.bulletData = ItemNamed(spec.bulletName);
  w.au = sounds;
  // In the right hand, the muzzle forward; the alternative rig's hand sits a little lower.
  w.position = {0.02f, -0.03f, 0.08f};
  w.positionNew = {0.02f, -0.06f, 0.1f};
  w.scaleNew = 0.9f;
  if (spec.gun) {
    // Body and barrel meet end to end: for the rifle's 0.75 the body spans 0 to 0.45 and the
    // barrel 0.45 to 0.75, where the muzzle is placed.
    CreateBox(s, "Body", &root.transform(), {0, 0, spec.length * 0.3f}, {0.07f, 0.1f, spec.length * 0.6f}, kMetal);
    CreateBox(s, "Barrel", &root.transform(), {0, 0.02f, spec.length * 0.8f}, {0.035f, 0.035f, spec.length * 0.4f}, kMetal);
    CreateBox(s, "Grip", &root.transform(), {0, -0.09f, 0}, {0.05f, 0.12f, 0.05f}, kGrip);
    // Separates long guns from short ones: the rifle at 0.75 gets a magazine and a stock, the
    // pistol at 0.22 does not.
    if (spec.length > 0.5f) {
      CreateBox(s, "Magazine", &root.transform(), {0, -0.1f, spec.length * 0.35f}, {0.045f, 0.14f, 0.07f}, kMetal);
      CreateBox(s, "Stock", &root.transform(), {0, -0.01f, -spec.length * 0.2f}, {0.05f, 0.09f, spec.length * 0.3f}, kGrip);
    }
    auto& muzzle = s.CreateObject("FirePoint", &root.transform());
    muzzle.transform().SetLocalPosition({0, 0.02f, spec.length});
    w.firePoint = muzzle;
    w.muzzleFlashEffect = MuzzleFlash(muzzle);
    w.shootSound = ShotSound();
    sounds.fireClip = ShotSound();
    // Each gun has its own pool. A knife gets neither pool nor fire point, so code that handles
    // both kinds has to check for null.
    auto& pool = root.AddComponent<ProjectilePool>();
    pool.projectilePrefab = BulletTemplate();
    w.projectilePool = pool;
  } else {
    CreateBox(s, "Handle", &root.transform(), {0, 0, 0}, {0.04f, 0.04f, 0.12f}, kGrip);
    CreateBox(s, "Blade", &root.transform(), {0, 0, spec.length * 0.6f}, {0.01f, 0.04f, spec.length * 0.7f}, kBlade);
    w.knifeAttackRange = 2.2f;
    w.knifePrepareRange = 4;
    w.knifeAttackCooldown = 1.2f;
    w.attackAngle = 100;
    sounds.attackClip = SwingSound();
    sounds.attackClip2 = SwingSound();
  }
  return root;
}

constexpr Spec kRifle{"AiRifle", kAiRifleData, "突击步枪", "5.8mm 普通弹", {0.35f, 0.25f, 0.15f}, 10, 30, 0.75f, true};
constexpr Spec kPistol{"AiPistol", kAiPistolData, "制式手枪", "9mm 手枪弹", {0.3f, 0.2f, 0.12f}, 5, 15, 0.22f, true};
constexpr Spec kKnife{"AiKnife", kAiKnifeData, nullptr, nullptr, {0.1f, 0.1f, 0.1f}, 0, 0, 0.28f, false};

engine::Prefab TemplateOf(const Spec& spec) {
  // Captures the spec by reference, which holds only for specs that outlive the prefab, as the
  // constants above do.
  return [&spec](engine::Scene& s, engine::Transform* parent) -> GameObject& { return Build(s, parent, spec); };
}

}  // namespace

engine::Prefab AiRifleTemplate() { return TemplateOf(kRifle); }
engine::Prefab AiPistolTemplate() { return TemplateOf(kPistol); }
const FP_WeaponData* SoldierGrenadeData() { return WeaponDataNamed("Grenade"); }

engine::Prefab AiKnifeTemplate() { return TemplateOf(kKnife); }

void SetSoldierWeaponTemplates(Game& game) {
  // Replaces the lists rather than adding to them, so a repeated call leaves no duplicates.
  game.aiWeapons = {AiRifleTemplate(), AiPistolTemplate()};
  game.aKnifeWeapons = {AiKnifeTemplate()};
}

void SetSoldierEffects(Game& game) {
  static const std::vector<engine::AudioClipPtr> kHits = {Synth("ai_hit_1", 0.08f, false),
                                                          Synth("ai_hit_2", 0.12f, true)};
  game.hitDefaulSounds = kHits;
  // Yellow sparks circling above the head, looping until the stun ends.
  game.stunnedCirclingStarsFx = [](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
    GameObject& go = scene.CreateObject("StunStars");
    go.transform().SetParent(parent, false);
    auto& stars = go.AddComponent<engine::ParticleSystem>();
    stars.main.playOnAwake = false;
    stars.main.loop = true;
    stars.main.startLifetime = {0.5f, 0.8f};
    stars.main.startSpeed = {0.2f, 0.4f};
    stars.main.startSize = {0.06f, 0.1f};
    stars.main.startColor = {1, 0.9f, 0.2f, 1};
    stars.emission.rateOverTime = 12;
    stars.shape.radius = 0.25f;
    return go;
  };
}

engine::Prefab SoldierLootBoxTemplate() {
  return [](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
    // One size for both the visible box and its collider, so aiming matches what is seen.
    constexpr engine::Vector3 kSize{0.7f, 0.45f, 0.45f};
    GameObject& box = CreateBox(scene, "EnemyBox", parent, {0, 0, 0}, kSize, {0.35f, 0.3f, 0.2f, 1});
    box.AddComponent<engine::BoxCollider>().SetSize(kSize);  // the player's aim check finds it
    box.AddComponent<containerItem>();
    return box;
  };
}
