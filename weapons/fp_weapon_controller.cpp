#include "weapons/fp_weapon_controller.h"

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "match/game.h"
#include "player/fp_camera_look.h"
#include "player/fp_input.h"
#include "player/player.h"
#include "player/weapon_set_view.h"
#include "ui/ui_control.h"
#include "weapons/damage/damage_hooks.h"

void FP_WeaponController::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent);
  WeaponSetView::current = []() -> std::optional<WeaponSetView> {
    const FP_WeaponController* set = instance;
    if (!set) return std::nullopt;
    const FP_Weapon* w = set->currentWeapon.get();
    return WeaponSetView{w && w->isAim, set->aimDof, w && w->currentAmmo <= 0 && w->totalAmmo <= 0};
  };
  if (instance == this) InstallHitHooks();
}

// The hit road below reads the set through these; they go with the set.
void FP_WeaponController::InstallHitHooks() {
  WeaponSetHooks& h = weaponSetHooks;
  h.bulletSpeed = [] { return instance ? instance->bulletSpeed : 1.0f; };
  h.bulletThroughWall = [] { return instance && instance->bulletThroughWall; };
  h.hit = [] {
    if (instance) instance->Hit();
  };
  h.playArmorSound = [] {
    if (instance) instance->PlayArmorSound();
  };
  h.playHeadshotSound = [] {
    if (instance) instance->PlayHeadshotSound();
  };
  h.currentWeapon = []() -> const FP_WeaponData* {
    const FP_Weapon* w = instance ? instance->currentWeapon.get() : nullptr;
    return w ? w->weaponData.get() : nullptr;
  };
  h.player = [] { return Player::damageableStatic; };
  h.hitRole = hitRole;
  h.hitHeadEffect = hitHeadEffect;
  h.hitArmorEffect = hitArmorEffect;
  h.impactEffect = impactEffect;
}

void FP_WeaponController::Hit() {
  ++hitCount_;
  engine::Log::Info("FP_WeaponController.Hit");
}

void FP_WeaponController::PlayArmorSound() {
  ++armorSounds_;
  engine::Log::Info("FP_WeaponController.PlayArmorSound");
}

void FP_WeaponController::PlayHeadshotSound() {
  ++headshotSounds_;
  engine::Log::Info("FP_WeaponController.PlayHeadshotSound");
}

void FP_WeaponController::Start() {
  if (instance == this) InstallHitHooks();  // the templates are set after Awake
  if (!input) input = FP_Input::instance;
  if (!cameraLook) cameraLook = FP_CameraLook::instance;
}

void FP_WeaponController::OnDestroy() {
  if (instance == this) weaponSetHooks = {};
  engine::ReleaseSingleton(this, instance);
}

void FP_WeaponController::Update() {
  if (Game::Stop && !Game::toolStop) return;
  auto* in = input.get();
  if (!in) return;
  const FP_Input::Frame& f = in->Read();
  isFiring = f.fire;
  if (auto* w = currentWeapon.get()) {
    w->isAim = f.aim;
    if (f.reload) w->Reload();
    const engine::GameObject* view = cameraLook ? cameraLook->pitchNode.get() : nullptr;
    const engine::Transform& eye = view ? view->transform() : w->transform();
    w->UpdateTrigger(f.fire, eye.position(), eye.forward());
  }
  // Leaning with the keys works only while the peek setting is on.
  if (auto* look = cameraLook.get()) look->SetLean(UiControl::peekEnabled ? f.lean : 0);
}

void FP_WeaponController::InitializeWeapons() {
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (FP_Weapon* old = w.get()) engine::Destroy(old->gameObject());
  weapons.clear();
  currentWeapon = {};
  currentWeaponName.clear();
  if (weaponsData.weaponDatas.empty()) {
    if (auto loaded = LoadWeapons()) weaponsData = std::move(*loaded);
    else engine::Log::Warning("武器列表读取失败: " + loaded.error());
  }
  int inHand = -1;
  for (int tab = 0; tab < kTabCount; ++tab) {
    WeaponTab& t = weaponTabs[tab];
    t = {};
    const std::string name = engine::Prefs::GetString(kTabKeys[tab]);
    if (name.empty()) continue;
    std::shared_ptr<FP_WeaponData> data;
    for (const auto& d : weaponsData.weaponDatas)
      if (d && d->weaponName == name) { data = d; break; }
    if (!data) {
      engine::Log::Warning("找不到武器数据: " + name);
      continue;
    }
    engine::GameObject& go = gameObject().scene().CreateObject(name);
    go.transform().SetParent(&transform(), false);
    FP_Weapon& w = go.AddComponent<FP_Weapon>();
    w.weaponData = data;
    w.InitAmmo();
    t.weaponName = name;
    t.weapon = w;
    weapons.emplace_back(w);
    if (inHand < 0) inHand = tab;
    go.SetActive(inHand == tab);
  }
  currentTabIndex = std::max(inHand, 0);
  if (inHand >= 0) {
    currentWeapon = weaponTabs[inHand].weapon;
    currentWeaponName = weaponTabs[inHand].weaponName;
  }
}

FP_Weapon* FP_WeaponController::GetWeaponDatas(std::string_view weaponName) const {
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (FP_Weapon* weapon = w.get(); weapon && weapon->weaponData && weapon->weaponData->weaponName == weaponName)
      return weapon;
  return nullptr;
}

std::vector<Game::WeaponShots> FP_WeaponController::CollectShots() const {
  std::vector<Game::WeaponShots> shots;
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (const FP_Weapon* weapon = w.get(); weapon && weapon->weaponData)
      shots.push_back({weapon->shotCount, weapon->weaponData.get()});
  return shots;
}
