/*
 * Keeps four weapon tabs filled from stored names, holds one weapon in hand and passes it the
 * player's input each frame. InitializeWeapons empties the set, SetInitialWeapon makes the
 * weapons, and SwitchToTab decides whether a switch may happen before SwitchWeapon carries it out.
 * In a switch the outgoing weapon's counts are written back before the incoming weapon's are read,
 * since both may draw on the same backpack. Other code reaches the set through the static
 * instance, WeaponSetView::current and weaponSetHooks, so these look the instance up at each call
 * and cope with there being none.
 */
#include "weapons/fp_weapon_controller.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "match/game.h"
#include "player/fp_camera_look.h"
#include "player/fp_button.h"
#include "player/fp_input.h"
#include "player/player.h"
#include "player/weapon_set_view.h"
#include "ui/button_layout_manager.h"
#include "ui/ui_control.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/weapon_templates.h"

void FP_WeaponController::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent);
  WeaponSetView::current = []() -> std::optional<WeaponSetView> {
    const FP_WeaponController* set = instance;
    if (!set) return std::nullopt;
    // The last field is true only when magazine and reserve are both used up: 0/10 is not out of
    // ammunition, 0/0 is. With nothing in hand it is false.
    const FP_Weapon* w = set->currentWeapon.get();
    return WeaponSetView{w && w->isAim, set->aimDof, w && w->currentAmmo <= 0 && w->totalAmmo <= 0};
  };
  // A second controller must not put its own effects into the shared hooks, so only the one that
  // holds the singleton installs them.
  if (instance == this) InstallHitHooks();
}

// The hit road below reads the set through these; they go with the set.
void FP_WeaponController::InstallHitHooks() {
  WeaponSetHooks& h = weaponSetHooks;
  // With no set the factor falls back to 1, which leaves the bullet's time unscaled.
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
  h.kill = [](engine::Transform* node) {
    if (instance) instance->Kill(node);
  };
  // Unlike the lambdas above, which read the set at each call, these four are assigned once. A
  // change to the fields later reaches the hooks only when this method runs again.
  h.hitRole = hitRole;
  h.hitHeadEffect = hitHeadEffect;
  h.hitArmorEffect = hitArmorEffect;
  h.impactEffect = impactEffect;
}

void FP_WeaponController::Start() {
  if (instance == this) InstallHitHooks();  // the templates are set after Awake
  if (!input) input = FP_Input::instance;
  if (!cameraLook) cameraLook = FP_CameraLook::instance;
  // The touch controls' aim and inspect buttons, where the scene gave none.
  if (const FP_Input* in = input.get()) {
    if (!aimBtn && in->aimButton) aimBtn = in->aimButton->gameObject();
    if (!viewButton && in->inspectButton) viewButton = in->inspectButton->gameObject();
  }
  if (const FP_Weapon* w = currentWeapon.get()) ShowWeaponButtons(*w);  // taken in hand before the buttons were known
  // Start from the present count, so presses made before this point do not set off an inspection
  // in the first Update.
  viewPresses_ = ViewPresses();
}

// A running total rather than a flag: Update compares it with the last value it saw, so two
// presses between frames still give one inspection. No button counts as 0.
int FP_WeaponController::ViewPresses() const {
  const engine::GameObject* b = viewButton.get();
  const FP_Button* button = b ? b->GetComponent<FP_Button>() : nullptr;
  return button ? button->pressCount() : 0;
}

void FP_WeaponController::OnDestroy() {
  // Tested while instance still points here, hence before the release. A duplicate being destroyed
  // leaves the hooks of the live set in place.
  if (instance == this) weaponSetHooks = {};
  engine::ReleaseSingleton(this, instance);
}

// The order matters: the lock expires first, inspect presses are sampled even while paused so that
// none is left over for later, and the slot keys come before the lock test.
void FP_WeaponController::Update() {
  if (isSwitching && engine::Time::timeAsDouble() >= switchEnd_) isSwitching = false;
  // A press of the inspect button counts in the frame it comes, or never.
  const int viewPresses = ViewPresses();
  const bool inspect = viewPresses != viewPresses_;
  viewPresses_ = viewPresses;
  if (Game::Stop && !Game::toolStop) return;
  SlotKeys();
  // Also true for a switch the slot keys have just made, so a fire press in that same frame does
  // not reach the new weapon.
  if (isSwitching) return;  // fire, aim and reload wait for the new weapon
  auto* in = input.get();
  if (!in) return;
  const FP_Input::Frame& f = in->Read();
  isFiring = f.fire;
  AimInput(f, in->UseMobileInput());
  RefreshAmmoDisplay();
  if (auto* w = currentWeapon.get()) {
    // Shots and blows start from the look's pitch node; without one the weapon's own transform
    // gives position and direction.
    const engine::GameObject* view = cameraLook ? cameraLook->pitchNode.get() : nullptr;
    const engine::Transform& eye = view ? view->transform() : w->transform();
    if (inspect) w->Inspect();
    if (w->IsMelee() || w->IsThrowing()) {
      w->UpdateHands(f.fire, f.aim, eye.position(), eye.forward());
    } else {
      if (f.reload) w->Reload();
      w->UpdateTrigger(f.fire, eye.position(), eye.forward());
    }
  }
  // Leaning with the keys works only while the peek setting is on.
  if (auto* look = cameraLook.get()) look->SetLean(UiControl::peekEnabled ? f.lean : 0);
}

// May be called again on a filled set. The tabs must be cleared as well as the list, because
// SetInitialWeapon skips a tab that still has a weapon.
void FP_WeaponController::InitializeWeapons() {
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (FP_Weapon* old = w.get()) engine::Destroy(old->gameObject());
  weapons.clear();
  currentWeapon = {};
  currentWeaponName.clear();
  for (int tab = 0; tab < kTabCount; ++tab) {
    weaponTabs[tab].Clear();  // the widgets stay
    weaponTabs[tab].weaponName = engine::Prefs::GetString(kTabKeys[tab], kTabDefaults[tab]);
  }
  SetInitialWeapon();
  const Game* game = Game::Instance;
  // The weapon in hand has already read its counts in SwitchWeapon; the routine is for the second
  // tab's weapon, which keeps its initial counts until then.
  if (game && game->gameMode == MatchGameMode::DMZ) StartRoutine(DelayedSyncAmmoAfterInit());
}

// A list supplied beforehand is used as it is, and the early return also skips binding its
// templates, so whoever fills the list binds them. A failed load leaves the list empty and the
// next call tries again.
void FP_WeaponController::LoadWeaponsData() {
  if (!weaponsData.weaponDatas.empty()) return;
  if (auto loaded = LoadWeapons()) weaponsData = std::move(*loaded);
  else engine::Log::Warning("武器列表读取失败: " + loaded.error());
  BindWeaponTemplates(weaponsData);
}

void FP_WeaponController::SetInitialWeapon() {
  LoadWeaponsData();
  // Named tabs get their weapons; a name that yields none leaves its tab empty.
  for (int tab = 0; tab < kTabCount; ++tab) {
    WeaponTab& t = weaponTabs[tab];
    if (t.weaponName.empty() || t.weapon) continue;
    if (FP_Weapon* w = GetOrInstantiateWeapon(t.weaponName, tab)) t.weapon = *w;
    else t.weaponName.clear();
  }
  currentTabIndex = 0;
  ShowTabs();
  // Index 0 stays when no tab is filled, and then nothing is in hand. With only the melee and
  // special tabs filled, the order 0, 1, 3, 2 picks the melee weapon.
  for (int tab : kInitialOrder)
    if (weaponTabs[tab].weapon) {
      // Forced, because the lock of an earlier switch may still be running when the set is
      // initialised again.
      SwitchToTab(tab, true);
      return;
    }
}

void FP_WeaponController::SwitchToTab(int tabIndex, bool force) {
  if (tabIndex < 0 || tabIndex >= kTabCount) return;
  // The time is checked besides the flag, since only Update clears the flag and it may not have
  // run since the lock ended.
  const bool locked = isSwitching && engine::Time::timeAsDouble() < switchEnd_;
  // The current tab is accepted again when nothing is in hand, which is the state
  // ReplaceCurrentWeapon leaves after replacing the weapon held.
  if (!force && (locked || (tabIndex == currentTabIndex && currentWeapon))) return;
  const WeaponTab& t = weaponTabs[tabIndex];
  if (t.weaponName.empty() || !t.weapon) {
    engine::Log::Warning(engine::Format("无效的武器ID: {0} 在武器槽 {1}", t.weaponName, tabIndex));
    return;
  }
  const int previousTab = currentTabIndex;
  // Set before SwitchWeapon, which binds the new weapon and reads its ammunition by this index; a
  // failed switch puts the old index back below.
  currentTabIndex = tabIndex;
  // A switch during a switch restarts the lock, so it lasts switchTime from the last one.
  isSwitching = true;
  // With switchTime 0.5, a switch at 10.0 s locks until 10.5; a forced one at 10.3 moves the end
  // to 10.8.
  switchEnd_ = engine::Time::timeAsDouble() + switchTime;
  const std::string previousName = currentWeaponName;
  SwitchWeapon(t.weaponName);
  if (!currentWeapon || currentWeaponName != t.weaponName) {
    currentTabIndex = previousTab;
    currentWeaponName = previousName;
  }
  for (int i = 0; i < kTabCount; ++i) weaponTabs[i].SetSelected(i == currentTabIndex);
}

void FP_WeaponController::SwitchWeapon(const std::string& weaponName) {
  FP_Weapon* outgoing = currentWeapon.get();
  LeaveAim();
  // The outgoing weapon keeps the slot of its own tab.
  for (int tab = 0; outgoing && tab < kTabCount; ++tab)
    if (weaponTabs[tab].weapon.get() == outgoing) BindToSlot(*outgoing, tab);
  // Must come before the next weapon's SyncWeaponAmmo. A rifle taken in hand at 20/50 and put away
  // at 12/42 leaves 12 in its slot and takes 8 from the backpack, so a second weapon with the same
  // ammunition reads a reserve of 42, not 50.
  if (outgoing) UpdateInventoryAmmo(*outgoing);
  if (outgoing) {
    outgoing->CancelReload();
    outgoing->gameObject().SetActive(false);
  }
  FP_Weapon* next = GetWeaponDatas(weaponName);
  if (!next) {
    // Nothing to take: the outgoing weapon stays shown and current.
    engine::Log::Warning("切换武器失败，保留当前武器: " + weaponName);
    if (outgoing) outgoing->gameObject().SetActive(true);
    return;
  }
  currentWeapon = *next;
  currentWeaponName = weaponName;
  BindToSlot(*next, currentTabIndex);
  UpdateAuto();
  next->isReloading = false;
  next->ResetFirstShot();
  next->Open();
  // Tabs 0 and 1 name their inventory slot; the others pass -1, which stands for the slot the
  // weapon is bound to, so the binding above has to be done first.
  SyncWeaponAmmo(*next, currentTabIndex <= 1 ? currentTabIndex : -1);
  next->PlayDraw();
  ShowWeaponInHand(*next);
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (FP_Weapon* other = w.get(); other && other != next) other->gameObject().SetActive(false);
}

// Matches the definition's name, not the tab's, and the first weapon made wins. Weapons that are
// gone or have no definition are passed over.
FP_Weapon* FP_WeaponController::GetWeaponDatas(std::string_view weaponName) const {
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (FP_Weapon* weapon = w.get(); weapon && weapon->weaponData && weapon->weaponData->weaponName == weaponName)
      return weapon;
  return nullptr;
}

// The entries point at the definitions without owning them, so the result should not be kept
// beyond the weapons' life. A replaced weapon has left the list and its shots are no longer
// reported.
std::vector<Game::WeaponShots> FP_WeaponController::CollectShots() const {
  std::vector<Game::WeaponShots> shots;
  for (const engine::Ref<FP_Weapon>& w : weapons)
    if (const FP_Weapon* weapon = w.get(); weapon && weapon->weaponData)
      shots.push_back({weapon->shotCount, weapon->weaponData.get()});
  return shots;
}

namespace {

// Asked before SwitchToTab, so a forced Tab1 is refused here too.
bool TabKeysRefused() {
  const Game* game = Game::Instance;
  return (game && game->knife) || ButtonLayoutManager::InEditMode();
}

}  // namespace

void FP_WeaponController::Tab1(bool force) {
  if (!TabKeysRefused()) SwitchToTab(0, force);
}

void FP_WeaponController::Tab2() {
  if (!TabKeysRefused()) SwitchToTab(1, false);
}

int FP_WeaponController::TabOfType(WeaponType type) {
  switch (type) {
    case WeaponType::Primary: return 0;
    case WeaponType::Secondary: return 1;
    case WeaponType::Melee: return 3;
    case WeaponType::Special: return 2;
  }
  // Reached by a number that is none of the four types; ReplaceCurrentWeapon logs it and refuses.
  return -1;
}

// Hands out shared ownership of the list's own entry, so weapon and list use one definition. Null
// entries in the list are allowed and skipped.
std::shared_ptr<FP_WeaponData> FP_WeaponController::GetWeaponData(std::string_view weaponName) const {
  if (!weaponName.empty())
    for (const auto& d : weaponsData.weaponDatas)
      if (d && d->weaponName == weaponName) return d;
  engine::Log::Warning("找不到武器数据: " + std::string(weaponName));
  return nullptr;
}

// Name, definition and type are checked before anything is destroyed, so those refusals leave the
// tab as it was. Once the old weapon is gone, a failure to make the new one leaves the tab empty.
bool FP_WeaponController::ReplaceCurrentWeapon(const std::string& weaponName, bool fillAmmo,
                                               const std::vector<std::string>* attachments) {
  if (weaponName.empty()) {
    engine::Log::Warning("武器名称不能为空");
    return false;
  }
  std::shared_ptr<FP_WeaponData> data = GetWeaponData(weaponName);
  if (!data) return false;
  const int tab = TabOfType(data->weaponType);
  if (tab < 0) {
    engine::Log::Warning(engine::Format("无效的武器类型: {0}", static_cast<int>(data->weaponType)));
    return false;
  }
  WeaponTab& t = weaponTabs[tab];
  const std::string oldName = t.weaponName;
  if (FP_Weapon* old = t.weapon.get()) {
    if (old == currentWeapon.get()) {
      LeaveAim();  // before the weapon goes
      currentWeapon = {};
    }
    // Taken off the list by pointer while the object still exists, so that lookups by name and
    // shot counts do not meet it again.
    std::erase_if(weapons, [old](const engine::Ref<FP_Weapon>& w) { return w.get() == old; });
    engine::Destroy(old->gameObject());
  }
  t.weapon = {};
  t.weaponName = weaponName;
  // Makes a new instance even when the name is the one just replaced, so no counts or state carry
  // over from the old weapon.
  FP_Weapon* made = InstantiateWeapon(data);
  if (!made) {
    t.Clear();
    return false;
  }
  if (fillAmmo) made->FillAmmo();
  t.weapon = *made;
  t.ShowUI();
  t.UpdateUI(made, data.get());
  TryOnAttachments(*made, attachments);
  engine::Log::Info(engine::Format("成功替换武器: {0} -> {1} (槽位: {2})", oldName, weaponName, tab));
  return true;
}

void FP_WeaponController::UpdateAuto() {
  FP_Weapon* w = currentWeapon.get();
  if (!w || !w->weaponData) return;
  const WeaponDataType kind = w->weaponData->weaponDataType;
  // Each toggle affects its own category only: with just sniperToggle on, a shotgun gets false.
  // The assignment also clears the mode when a toggle has been switched off.
  w->fireOnRelease = (kind == WeaponDataType::霰弹枪 && autoFireToggle) || (kind == WeaponDataType::狙击枪 && sniperToggle);
}
