#include "weapons/weapon_templates.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/render/components.h"
#include "weapons/damage/au.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/scope_controller.h"

namespace {

// Decides which parts, sounds and clips a weapon gets; the two grenade kinds differ only in the
// projectile they throw.
enum class Kind { Gun, Knife, HandGrenade, StunGrenade };

// One row of the table. The name serves both as the prefab's name and as the key that a record's
// weapon name must match exactly.
struct Look {
  const char* name;
  Kind kind;
  engine::Vector3 body;  // the receiver's box
  float barrel;          // barrel length ahead of the body
  engine::Color color;
};

constexpr engine::Color kGunMetal{0.18f, 0.18f, 0.2f, 1};
constexpr engine::Color kTan{0.55f, 0.47f, 0.33f, 1};
constexpr engine::Color kWood{0.4f, 0.25f, 0.12f, 1};

// The registered builders keep references to these rows, so the table has to live as long as the
// program. Sizes are in metres along x, y and z, with z pointing forward.
const Look kLooks[] = {
    {"AK47", Kind::Gun, {0.07f, 0.12f, 0.5f}, 0.25f, kWood},
    {"M4A1", Kind::Gun, {0.07f, 0.12f, 0.48f}, 0.22f, kGunMetal},
    {"AWM", Kind::Gun, {0.08f, 0.12f, 0.7f}, 0.4f, {0.25f, 0.32f, 0.22f, 1}},
    {"M870", Kind::Gun, {0.08f, 0.1f, 0.55f}, 0.3f, kWood},
    {"Glock", Kind::Gun, {0.045f, 0.12f, 0.18f}, 0.02f, kGunMetal},
    {"Grenade", Kind::HandGrenade, {0.09f, 0.11f, 0.09f}, 0, {0.2f, 0.35f, 0.2f, 1}},
    {"Knife", Kind::Knife, {0.02f, 0.035f, 0.22f}, 0, {0.7f, 0.72f, 0.75f, 1}},
    {"HK-416", Kind::Gun, {0.07f, 0.12f, 0.5f}, 0.24f, kTan},
    {"M3A1冲锋枪", Kind::Gun, {0.07f, 0.1f, 0.34f}, 0.12f, kGunMetal},
    {"M1911", Kind::Gun, {0.04f, 0.11f, 0.2f}, 0.02f, {0.3f, 0.3f, 0.32f, 1}},
    {"军用匕首", Kind::Knife, {0.02f, 0.04f, 0.26f}, 0, {0.6f, 0.6f, 0.62f, 1}},
    {"震撼弹", Kind::StunGrenade, {0.08f, 0.14f, 0.08f}, 0, {0.75f, 0.75f, 0.8f, 1}},
};

// From an empty magazine the reload also works the bolt.
constexpr float kReloadClipSeconds = 2.0f, kEmptyReloadClipSeconds = 2.6f;
constexpr float kInspectClipSeconds = 3.0f;
// The sniper rifle's fixed scope: its magnification and the scope camera's field of view.
constexpr const char* kScopedTemplate = "AWM";
constexpr float kScopeMagnification = 8;
constexpr float kScopeCameraFov = 10;
constexpr int kRate = 22050;

// Short generated sounds, made once: a decaying noise burst, or a decaying tone.
engine::AudioClipPtr Sound(const std::string& name, float seconds, float toneHz, float noise) {
  // The name alone is the key: a second call with the same name returns the first clip and ignores
  // the other arguments, so each name must stand for one sound.
  static std::map<std::string, engine::AudioClipPtr> made;
  // A reference to the map's own slot, so the assignment at the end stores the clip for later
  // calls.
  auto& clip = made[name];
  if (clip) return clip;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<int16_t> pcm(n);
  // A fixed start makes the noise the same in each run. It must not be 0, because the shifts and
  // exclusive-ors below would then give 0 for ever.
  uint32_t seed = 2463534242u;
  for (int i = 0; i < n; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    const float t = static_cast<float>(i) / kRate;
    // The low 16 bits, 0 to 65535, become -1 to just under 1.
    const float white = static_cast<float>(seed & 0xffff) / 32768.0f - 1;
    const float tone = std::sin(2 * 3.14159265f * toneHz * t);
    // Falls from 1 to exp(-6), about 0.0025, over the clip whatever its length, so the sound fades
    // out instead of ending in a click.
    const float envelope = std::exp(-t * 6 / seconds);
    // With noise between 0 and 1 the two shares add up to 1, so the sum stays within -1 to 1 and
    // the sample within 28000, below the 16-bit limit of 32767.
    pcm[i] = static_cast<int16_t>(28000 * envelope * (noise * white + (1 - noise) * tone));
  }
  clip = engine::AudioClip::FromSamples(name, std::move(pcm), 1, kRate);
  return clip;
}

engine::ParticleSystem& MuzzleFlash(engine::GameObject& g) {
  auto& flash = g.AddComponent<engine::ParticleSystem>();
  // The flash waits to be played by a shot rather than going off when the weapon appears.
  flash.main.playOnAwake = false;
  flash.main.loop = false;
  flash.main.duration = 0.05f;
  flash.main.startLifetime = {0.03f, 0.06f};
  flash.main.startSpeed = {0.5f, 1.5f};
  flash.main.startSize = {0.08f, 0.16f};
  flash.main.startColor = {1, 0.8f, 0.35f, 1};
  // The particles move with the muzzle instead of staying behind where the shot was fired.
  flash.main.simulationSpace = engine::ParticleSystem::SimulationSpace::Local;
  flash.emission.rateOverTime = 0;
  // With the steady rate at 0, six particles at time 0 are all that one play emits.
  flash.emission.bursts = {{0, 6}};
  flash.shape.radius = 0.02f;
  return flash;
}

engine::ClipPlayer& Clips(engine::GameObject& g, FP_Weapon& weapon, bool gun) {
  auto& clips = g.AddComponent<engine::ClipPlayer>();
  clips.AddClip(std::make_shared<engine::AnimationClip>("idle", 1.0f, true));
  clips.AddClip(std::make_shared<engine::AnimationClip>("draw", 0.4f));
  if (gun) {
    clips.AddClip(std::make_shared<engine::AnimationClip>("fire", 0.1f));
    // The weapon and the clip player share the same clip objects, so the weapon can ask for a
    // reload by its clip and the player knows it.
    weapon.reloadAnimation = std::make_shared<engine::AnimationClip>("reload", kReloadClipSeconds);
    weapon.reloadRmptyAnimation = std::make_shared<engine::AnimationClip>("reload_empty", kEmptyReloadClipSeconds);
    clips.AddClip(weapon.reloadAnimation);
    clips.AddClip(weapon.reloadRmptyAnimation);
    // Only guns get an inspect clip, and with it the inspect button.
    weapon.viewAnimationClip = std::make_shared<engine::AnimationClip>("inspect", kInspectClipSeconds);
    clips.AddClip(weapon.viewAnimationClip);
  } else {
    clips.AddClip(std::make_shared<engine::AnimationClip>("attack", 0.35f));
  }
  // Starts idle at once, so the player has a current clip from the beginning.
  clips.Play("idle");
  return clips;
}

// Gives the weapon one audio source and fills only the clips its kind uses. The draw sound is
// common to all kinds.
au& Sounds(engine::GameObject& g, Kind kind) {
  auto& source = g.AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  auto& sounds = g.AddComponent<au>();
  sounds.audioSource = source;
  sounds.drawClip = Sound("weapon_draw", 0.15f, 900, 0.6f);
  switch (kind) {
    case Kind::Gun:
      sounds.fireClip = Sound("weapon_fire", 0.18f, 120, 0.85f);
      sounds.magOutClip = Sound("weapon_mag_out", 0.08f, 1400, 0.5f);
      sounds.magInClip = Sound("weapon_mag_in", 0.08f, 1800, 0.5f);
      sounds.boltClip = Sound("weapon_bolt", 0.12f, 1100, 0.6f);
      break;
    case Kind::Knife:
      sounds.attackClip = Sound("knife_swing", 0.2f, 300, 0.9f);
      sounds.attackClip2 = Sound("knife_swing_heavy", 0.3f, 220, 0.9f);
      sounds.hitClip = Sound("knife_hit", 0.12f, 160, 0.4f);
      break;
    case Kind::HandGrenade:
    case Kind::StunGrenade:
      sounds.attackClip = Sound("grenade_throw", 0.2f, 260, 0.9f);
      break;
  }
  return sounds;
}

// Creates the parts shared by all weapons first, then those of the kind, and collects the
// renderers last. The visible boxes hang under "Model", while the hand, mounts and muzzle hang
// under the root, so moving the model leaves them in place.
engine::GameObject& Build(const Look& look, engine::Scene& s, engine::Transform* parent) {
  auto& root = s.CreateObject(look.name, parent);
  auto& weapon = root.AddComponent<FP_Weapon>();
  auto& model = s.CreateObject("Model", &root.transform());
  CreateBox(s, "Body", &model.transform(), {0, 0, 0}, look.body, look.color);
  auto& hand = s.CreateObject("Hand", &root.transform());
  hand.transform().SetLocalPosition({0, -0.02f, 0.1f});
  weapon.hand = hand;
  // Has to be set before the gun's branch, which adds its muzzle flash to this component.
  weapon.audio = Sounds(root, look.kind);
  weapon.clips = Clips(root, weapon, look.kind == Kind::Gun);
  switch (look.kind) {
    case Kind::Gun: {
      // The front face of the body, which is centred on the origin. For the AK47 that is 0.25; its
      // barrel of 0.25 is centred at 0.375, and the muzzle sits at 0.5.
      const float front = look.body.z * 0.5f;
      CreateBox(s, "Barrel", &model.transform(), {0, look.body.y * 0.2f, front + look.barrel * 0.5f},
           {0.025f, 0.025f, std::max(look.barrel, 0.02f)}, kGunMetal);
      CreateBox(s, "Grip", &model.transform(), {0, -look.body.y * 0.8f, -look.body.z * 0.2f},
           {look.body.x * 0.8f, look.body.y, 0.05f}, look.color);
      // Used for both the magazine box and its mount, so a magazine attached there appears where
      // the built-in one is.
      const engine::Vector3 magazineAt{0, -look.body.y * 0.9f, look.body.z * 0.15f};
      CreateBox(s, "Magazine", &model.transform(), magazineAt, {look.body.x * 0.6f, look.body.y * 0.9f, 0.06f}, kGunMetal);
      auto& bodyMount = s.CreateObject("BodyMount", &root.transform());
      auto& magazineMount = s.CreateObject("MagazineMount", &root.transform());
      magazineMount.transform().SetLocalPosition(magazineAt);
      weapon.bodyMount = bodyMount;
      weapon.magazineMount = magazineMount;
      auto& muzzle = s.CreateObject("Muzzle", &root.transform());
      muzzle.transform().SetLocalPosition({0, look.body.y * 0.2f, front + look.barrel});
      weapon.muzzle = muzzle;
      auto& flash = s.CreateObject("MuzzleFlash", &muzzle.transform());
      weapon.audio->fxs.emplace_back(MuzzleFlash(flash));
      // Each gun gets a bullet pool of its own.
      auto& pool = root.AddComponent<ProjectilePool>();
      pool.projectilePrefab = BulletTemplate();
      weapon.projectilePool = pool;
      // The view compares the text of the names; two plain character pointers would compare
      // addresses.
      if (std::string_view(look.name) == kScopedTemplate) {
        auto& tube = CreateBox(s, "Scope", &model.transform(), {0, look.body.y * 0.85f, 0}, {0.045f, 0.045f, 0.24f}, kGunMetal);
        auto& scope = tube.AddComponent<ScopeController>();
        scope.Magnification = kScopeMagnification;
        scope.fov = kScopeCameraFov;
        // The lens is drawn on the scope's own tube, so this renderer serves both.
        scope.LensRenderer = tube.GetComponent<engine::Renderer>();
      }
      break;
    }
    case Kind::Knife:
      CreateBox(s, "Handle", &model.transform(), {0, 0, -look.body.z * 0.6f}, {0.03f, 0.04f, 0.11f}, {0.1f, 0.1f, 0.1f, 1});
      break;
    case Kind::HandGrenade:
      weapon.grenadePrefab = HandGrenadeTemplate();
      break;
    case Kind::StunGrenade:
      weapon.grenadePrefab = StunGrenadeTemplate();
      break;
  }
  // Done after the branches so that their boxes are included; the true argument takes in inactive
  // objects too.
  for (engine::Renderer* r : model.GetComponentsInChildren<engine::Renderer>(true)) weapon.modelRenderers.emplace_back(*r);
  weapon.model = model;  // the recoil kicks the model
  return root;
}

}  // namespace

// May be called repeatedly: a name already registered is skipped, so a prefab registered earlier
// under that name stays in use.
void RegisterWeaponTemplates() {
  for (const Look& look : kLooks) {
    if (engine::Prefabs::Find(look.name)) continue;
    // Capturing the row by reference holds because the table is static. The weapon is built when a
    // copy is created, not here.
    engine::Prefabs::Register(look.name, [&look](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
      return Build(look, s, parent);
    });
  }
}

// Registers first, or the lookups by name would find nothing. Null records and those that already
// have a prefab are left as they are, and a name without a template leaves its record without a
// prefab.
void BindWeaponTemplates(weapons& list) {
  RegisterWeaponTemplates();
  for (const auto& d : list.weaponDatas) {
    if (!d || d->weaponPrefab) continue;
    if (const engine::Prefab* p = engine::Prefabs::Find(d->weaponName)) d->weaponPrefab = *p;
  }
}

std::vector<std::string> WeaponTemplateNames() {
  std::vector<std::string> names;
  for (const Look& look : kLooks) names.emplace_back(look.name);
  return names;
}

// Each call adds another audio source to the set's object and makes it the one in use, so one call
// per set is enough. The clips come from the shared store and are generated only once.
void GiveFeedbackSounds(FP_WeaponController& set) {
  auto& source = set.gameObject().AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  set.feedbackSource = source;
  set.hitSound = Sound("hit_marker", 0.1f, 2400, 0.1f);
  set.armorSound = Sound("hit_armor", 0.1f, 700, 0.5f);
  set.headshotSound = Sound("hit_head", 0.12f, 3200, 0.05f);
  set.killSound = Sound("kill_confirm", 0.25f, 1600, 0.05f);
}
