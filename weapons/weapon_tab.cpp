// The weapon bar's tab of one weapon, and what the set shows when a weapon comes to hand.
#include "economy/fp_weapon_data.h"
#include "player/fp_controller.h"
#include "weapons/fp_weapon_controller.h"

namespace {

constexpr engine::Color kRed{1, 0, 0, 1};
// A tab that is not selected shows its icon this faint, whatever alpha the caller passes.
constexpr float kUnselectedAlpha = 0.3f;

// A tab may lack some of its widgets; a missing one is skipped.
void Show(const engine::Component* c, bool on) {
  if (c) c->gameObject().SetActive(on);
}

}  // namespace

void FP_WeaponController::WeaponTab::UpdateUI(const FP_Weapon* w, const FP_WeaponData* d) {
  if (!w || !d) return;
  const int magazine = w->maxAmmo;  // the current magazine size, not the definition's
  if (engine::Text* t = ammoText.get()) {
    t->SetText(std::to_string(w->currentAmmo));
    // The division is whole-number: of 30 the limit is 6, so 5 rounds show red and 6 white. Below
    // a magazine of 5 the limit is 0, so the second test catches the last round. A single-shot
    // weapon with its one round loaded stays white, and an empty one is red.
    const bool low = w->currentAmmo < magazine / 5 || (w->currentAmmo == 1 && magazine > 1) || w->currentAmmo == 0;
    t->color = low ? kRed : engine::Color::white();
  }
  if (engine::Text* t = totalAmmoText.get()) {
    t->SetText(std::to_string(w->totalAmmo));
    // The colour follows the magazine size, not the reserve: a weapon without a magazine shows
    // red, while a rifle with no reserve left stays white.
    t->color = magazine >= 1 ? engine::Color::white() : kRed;
  }
}

void FP_WeaponController::WeaponTab::ShowUI() {
  Show(weaponIcon.get(), true);
  Show(ammoText.get(), true);
  Show(totalAmmoText.get(), true);
}

void FP_WeaponController::WeaponTab::HideUI() {
  Show(weaponIcon.get(), false);
  Show(ammoText.get(), false);
  Show(totalAmmoText.get(), false);
}

void FP_WeaponController::WeaponTab::SetSelected(bool selected, float alpha) {
  if (engine::GameObject* mark = selectIndicator.get()) mark->SetActive(selected);
  if (engine::RawImage* icon = weaponIcon.get()) icon->color = {1, 1, 1, selected ? alpha : kUnselectedAlpha};
}

// The current tab index must already be that of this weapon, because the counts are written to
// that tab.
void FP_WeaponController::ShowWeaponInHand(FP_Weapon& weapon) {
  const FP_WeaponData* d = weapon.weaponData.get();
  weaponTabs[currentTabIndex].UpdateUI(&weapon, d);
  if (d)
    if (FP_Controller* c = FP_Controller::instance) c->SetSpeed(weapon.CurrentStats().moveSpeed);
  ShowWeaponButtons(weapon);
  // Puts the aim node back at the hip, so no aim pose from the weapon before carries over.
  if (engine::GameObject* node = aimTransform.get()) {
    node->transform().SetLocalPosition(HipPosition(d));
    node->transform().SetLocalRotation(engine::Quat::Euler(defaultRotation));
  }
}

void FP_WeaponController::ShowWeaponButtons(const FP_Weapon& weapon) {
  const FP_WeaponData* d = weapon.weaponData.get();
  // A weapon without a record keeps the aim button.
  if (engine::GameObject* b = aimBtn.get()) b->SetActive(!d || (d->weaponType != WeaponType::Special && !d->hideAim));
  if (engine::GameObject* b = viewButton.get()) b->SetActive(weapon.viewAnimationClip != nullptr);
}

void FP_WeaponController::ShowTabs() {
  for (WeaponTab& t : weaponTabs) {
    const FP_Weapon* w = t.weapon.get();
    if (!w) {
      t.HideUI();
      continue;
    }
    t.ShowUI();
    t.UpdateUI(w, w->weaponData.get());
  }
}

void FP_WeaponController::RefreshAmmoDisplay() {
  const FP_Weapon* w = currentWeapon.get();
  // Skips the redraw while both counts equal the last ones shown here. A switch between weapons
  // with equal counts is therefore not drawn here; ShowWeaponInHand writes the tab itself.
  if (!w || (w->currentAmmo == shownAmmo_ && w->totalAmmo == shownTotal_)) return;
  shownAmmo_ = w->currentAmmo;
  shownTotal_ = w->totalAmmo;
  weaponTabs[currentTabIndex].UpdateUI(w, w->weaponData.get());
}
