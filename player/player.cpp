/*
 * Runs the local player's hits, death and return, along with the score, the suit count and the HUD
 * that shows them. A killing hit goes from TakeDamage to Die, and StartDeathRoad picks the way
 * back by game mode: a timer, the match's resurrection event or a rewarded ad, which all end in
 * Respawn. The flag `over` ties these together: Die works only while it is false, Respawn only
 * while it is true. Helpers such as the controller, the HUD and the cursor manager are looked up
 * at each use and skipped when absent.
 */
#include "player/player.h"

#include <exception>

#include "ai/bodies/ragdoll_controller.h"
#include "economy/achievement_manager.h"
#include "economy/roguelike_progress_manager.h"
#include "engine/anim/anim.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "inventory/container_item.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "persistence/platform/example.h"
#include "player/fp_controller.h"
#include "player/fp_input.h"
#include "player/mouse_cursor_manager.h"
#include "player/observer_controller.h"
#include "player/role_manager.h"
#include "player/weapon_set_view.h"
#include "ui/gl_tool.h"
#include "ui/health_bar_manager.h"
#include "ui/shake.h"
#include "ui/ui_control.h"

using engine::Log;
using engine::Vector3;
namespace ps = player_settings;

namespace {

constexpr float kBaseHealth = 100;
constexpr float kVestPunch = 1.3f;      // the suit icon's scale at the height of its bump
constexpr float kVestPunchSeconds = 0.15f;

// Without a match the mode counts as Td, so a death then takes the timed respawn. Any other result
// means that Game::Instance exists.
Game::GameMode CurrentMode() { return Game::Instance ? Game::Instance->gameMode : Game::GameMode::Td; }

// No readable weapon set counts as not empty.
bool WeaponInHandEmpty() {
  const std::optional<WeaponSetView> set = WeaponSetView::Read();
  return set && set->outOfAmmo;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void Player::Awake() {
  gameObject().SetName(kObjectName);
  instance = this;
  startPosition_ = transform().position();
  // A wired receiver wins, then one on the same object, then a new one, so the pointer can be used
  // unchecked below.
  if (!damageable) damageable = GetComponent<IDamageable>();
  if (!damageable) damageable = gameObject().AddComponent<IDamageable>();
  if (!ragdollController) ragdollController = GetComponent<RagdollController>();
  damageable->owner = this;
  damageable->ragdollController = ragdollController;
  damageableStatic = damageable.get();
}

void Player::Start() {
  IDamageable* d = damageable.get();
  const Game* game = Game::Instance;
  // A role set beforehand is kept; the equipped one is looked up only when there is none and a
  // match exists.
  if (game && !currentRole) currentRole = RoleManager::EquippedRole(game->roles);
  if (d) {
    // A role with an hpAdd of 20 gives 100 + 20 = 120, and the player starts with all of it.
    d->maxHealth = kBaseHealth + (currentRole ? currentRole->hpAdd : 0);
    d->health = d->maxHealth;
    defaultmaxHealth = d->maxHealth;
    const auto mode = CurrentMode();
    d->needUpdate = !(mode == Game::GameMode::Zombie || mode == Game::GameMode::freeCam ||
                      mode == Game::GameMode::Roguelike);
    // After the health figures are set, since the bar is initialized from them.
    if (auto* bar = healthBarManager.get()) bar->Initialize(*d);
  }
  ListenForResurrection();
  UpdateHpUi();
  UpdateBulletproofVest();
  InvokeRepeating(&Player::CheckContainer, ps::kContainerFirstCheck, ps::kContainerCheckInterval);
}

void Player::OnDestroy() {
  // Each pointer is cleared only if it still refers to this player or its receiver, so a newer
  // player's registration survives the removal of an older one.
  if (instance == this) instance = nullptr;
  if (auto* d = damageable.get()) {
    if (damageableStatic == d) damageableStatic = nullptr;
    if (d->owner == this) d->owner = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Hits and death

bool Player::RefusesHits() const { return ObserverController::isObserving; }

void Player::Stun(float duration) {
  Log::Info("玩家被击晕");
  if (auto* c = FP_Controller::instance) c->ApplyStun(duration);
}

std::optional<PlayerFigures> Player::Figures() const {
  // Positional: the values must stay in the order of the fields of PlayerFigures.
  return PlayerFigures{Attack, CritChance, BurningDamage, DamageResistance, isSecondKill, SplitBulletCount, bulletproofVest, over};
}

void Player::BeAttackedSlowDown(float weight) {
  if (auto* c = FP_Controller::instance) c->BeAttackedSlowDown(weight);
}

void Player::ExplosionShake(const engine::Vector3& from) {
  if (auto* s = cameraShake.get()) s->ExplosionShake(from);
}

void Player::TakeDamage(const FP_WeaponData*, float remainingHealth, IDamageable*, engine::GameObject*, float, bool) {
  UpdateHpUi();
  if (auto* s = cameraShake.get()) s->Shake();
  // The bar and the shake above run for every hit, but once the player is over a further hit does
  // not start a second death.
  if (remainingHealth > 0 || over) return;
  IDamageable* d = damageable.get();
  // In this mode a killing hit on a player who is not infected infects instead of killing; only an
  // infected player goes on to Die. The mode can be Biohazard only with a match, so the instance
  // needs no check here.
  if (CurrentMode() == Game::GameMode::Biohazard && d && !d->isBioInfected) {
    Game::Instance->InfectPlayer(*d, 0, 0);
    return;
  }
  Die();
}

void Player::Die() {
  if (over) return;
  // Set before the steps below, so a call to Die that comes back from one of them returns at once.
  over = true;
  // Numbers the deaths, so that a revive ad can be matched to the death it was started for.
  ++deathCount_;
  IDamageable* d = damageable.get();
  engine::GameObject* source = d ? d->source.get() : nullptr;
  if (source && source->name() == "pufpuf") {
    Log::Info("玩家被pufpuf击杀");
    AchievementManager::AddHiddenProgress("67", 1);
  }
  if (CurrentMode() == Game::GameMode::Zombie && WeaponInHandEmpty()) AchievementManager::AddHiddenProgress("68", 1);
  if (auto* hud = UiControl::Instance) hud->HideControl(false);
  if (d) d->ApplyImpactForcePlayer();
  GlTool::Over();
  if (auto* c = FP_Controller::instance) c->canControl = false;
  StartDeathRoad();
}

// Team modes come back after a delay; the wave modes offer a revive while revives are left.
void Player::StartDeathRoad() {
  switch (CurrentMode()) {
    case Game::GameMode::Td:
    case Game::GameMode::Dm:
    case Game::GameMode::freeCam: Invoke(&Player::ResurrectAfterDeath, ps::kRespawnDelay); break;
    case Game::GameMode::CapturePoint:  // the sky view's button brings the player back
      // A match that appeared after Start would otherwise have no listener here, and its
      // resurrection event would not bring the player back.
      ListenForResurrection();
      if (auto* game = Game::Instance) game->EnterSkyView();
      FreeCursor();
      break;
    case Game::GameMode::Zombie:
    case Game::GameMode::Roguelike:
      // The count is only tested here; ReviveReward takes one off when the ad pays out. At zero,
      // Roguelike goes straight to its settlement, and Zombie takes no step here.
      if (respawnCount > 0) {
        if (auto* panel = revivePanel.get()) panel->SetActive(true);
        FreeCursor();
      } else if (CurrentMode() == Game::GameMode::Roguelike) {
        CancelRevive();
      }
      break;
    default: break;  // infection and extraction: their own roads
  }
}

// The death screens' buttons need the pointer.
void Player::FreeCursor() {
  // The flag records that this death told the manager a window had opened, so Respawn reports
  // exactly one close, and none if there was no manager.
  if (cursorFreed_) return;
  if (auto* cursor = MouseCursorManager::Instance) {
    cursor->OnUIOpen();
    cursorFreed_ = true;
  }
}

// The match driver may have come after the player started.
void Player::ListenForResurrection() {
  // The token keeps this to one subscription, so the method can be called again before each
  // return.
  if (resurrectToken_ || !Game::Instance) return;
  resurrectToken_ = Game::Instance->onRandomResurrection.Subscribe([this](Vector3 p) { Respawn(p); });
}

void Player::ResurrectAfterDeath() {
  // Must come before RandomResurrection, because the position comes back through the event
  // subscribed here.
  ListenForResurrection();
  if (auto* game = Game::Instance) game->RandomResurrection();
  else Respawn(startPosition_);
}

void Player::Respawn(const Vector3& position) {
  // A resurrection event raised while the player is alive must not move or heal them.
  if (!over) return;
  over = false;
  if (auto* d = damageable.get()) {
    d->health = d->maxHealth;
    d->StartFlash();
  }
  if (auto* c = FP_Controller::instance) {
    c->PlaceAt(position);
    c->canControl = true;
  }
  if (auto* bar = healthBarManager.get()) bar->ResetToFullHealth();
  if (auto* panel = revivePanel.get()) panel->SetActive(false);
  if (cursorFreed_) {
    cursorFreed_ = false;
    if (auto* cursor = MouseCursorManager::Instance) cursor->OnUIClose();
  }
  if (auto* hud = UiControl::Instance) hud->ShowControl();
  UpdateHpUi();
  // Last, so the listeners find the player already placed, healed and in control.
  OnRespawn.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Revive

void Player::AcceptRevive() {
  // Checks that a revive is left but does not spend it: an ad that never pays out costs nothing.
  if (!over || respawnCount <= 0) return;
  ShowReviveAd();
}

void Player::ShowReviveAd() {
  auto* ads = Example::Instance;
  if (!ads) {
    Log::Warning("没有广告服务，无法复活");
    return;
  }
  // The reward may arrive after the player is gone, so the callback holds a Ref and tests it
  // instead of using a plain `this`.
  engine::Ref<Player> self = *this;
  const int death = deathCount_;
  ads->ShowRewardAd([self, death] {
    if (auto* p = self.get()) p->ReviveReward(death);
  });
}

void Player::ReviveReward(int death) {
  // Checked again because time has passed since the ad began. If it was started in death 1 and the
  // player has since returned and died again, the count is 2 and the late reward is refused.
  if (!over || death != deathCount_ || respawnCount <= 0) return;
  --respawnCount;
  // The player revives on the spot, not at a spawn point.
  Respawn(transform().position());
}

void Player::CancelRevive() {
  if (auto* panel = revivePanel.get()) panel->SetActive(false);
  RoguelikeProgressManager::ClearRun();
  if (auto* game = Game::Instance) game->ShowRoguelikeSettlementUI();
}

// ---------------------------------------------------------------------------------------------
// Score and HUD

void Player::SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (auto* t = text.get()) t->SetText(value);
}

void Player::AddScore(int scores, bool isHeadShot) {
  // A headshot counts double: 50 points become 100, and the added-score text shows the doubled
  // figure.
  const int gained = isHeadShot ? scores * 2 : scores;
  score += gained;
  SetText(scoreAddText, "+" + std::to_string(gained));
  SetText(scoreText, std::to_string(score));
  if (auto* badge = headShotBadge.get()) badge->SetActive(isHeadShot);
}

// Adds the points as given: no headshot doubling, and the badge stays as it is.
void Player::AddScore2(int scores) {
  try {
    score += scores;
    SetText(scoreAddText, "+" + std::to_string(scores));
    SetText(scoreText, std::to_string(score));
  } catch (const std::exception& e) {
    Log::Error(std::string("增加分数时发生错误: ") + e.what());
  }
}

void Player::UpdateHpUi() {
  IDamageable* d = damageable.get();
  if (auto* bar = healthBarManager.get()) bar->UpdateHealthBar();
  // The overlay is for an infected player at or below the low share of maximum health; without a
  // receiver it is switched off.
  if (auto* overlay = lowHealthOverlay.get())
    overlay->SetActive(d && d->isBioInfected && d->health <= d->maxHealth * ps::kLowHealthShare);
}

void Player::UpdateBulletproofVest() { SetText(vestText, "防化服：" + std::to_string(bulletproofVest)); }

void Player::UseBulletproofVest() {
  if (bulletproofVest <= 0) return;
  --bulletproofVest;
  if (auto* s = cameraShake.get()) s->Shake();
  if (auto* icon = vestIcon.get()) {
    engine::Transform& t = icon->transform();
    // An earlier bump may still be running. Ending it and resetting the scale to 1 makes each bump
    // start from the icon's normal size instead of growing from wherever the last one stood.
    engine::Tweens::Kill(&t);
    t.SetLocalScale(engine::Vector3(1));
    // Two yoyo loops: up to 1.3 in 0.15 s and back to 1 in another 0.15 s.
    engine::Tween::Scale(t, kVestPunch, kVestPunchSeconds).SetLoops(2, engine::LoopType::Yoyo);
  }
  if (auto* src = audioSource.get(); src && vestSound) src->PlayOneShot(vestSound);
  UpdateBulletproofVest();
}

void Player::AddHealthSize(int size) {
  healthSize += size;
  SetText(healthSizeText, std::to_string(healthSize));
}

void Player::PlayPickupSound() {
  if (auto* src = audioSource.get(); src && pickupSound) src->PlayOneShot(pickupSound);
}

// ---------------------------------------------------------------------------------------------
// The aimed container and the trigger contacts

void Player::CheckContainer() {
  // Without a camera the ray starts from the player's own transform.
  const engine::Transform& view = fpsCamera.get() ? fpsCamera->transform() : transform();
  engine::RaycastHit hit;
  containerItem* aimed = nullptr;
  // Only the collider that the ray reports is considered, so one in front hides the container
  // behind it. The search through the parents lets a child collider stand for its container. A
  // pickupRange of 2 gives a ray of length 3.
  if (engine::Physics::Raycast(view.position(), view.forward(), hit, pickupRange + 1))
    if (auto* go = hit.gameObject()) aimed = go->GetComponentInParent<containerItem>();
  containerItem* previous = aimedContainer_.get();
  // Show and Hide run only when the target changes, not on every repeat of the check.
  if (aimed == previous) return;
  if (previous) previous->Hide();
  if (aimed) aimed->Show();
  aimedContainer_ = aimed;
}

void Player::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("tool")) {
    // An object with this tag need not handle the message.
    other.gameObject().SendMessage("Show", {}, /*requireReceiver=*/false);
    return;
  }
  if (!other.CompareTag("Over")) return;
  PutBack();
  AchievementManager::AddHiddenProgress("77", 1);
  // Counted on each contact but compared for equality below, so a third fall does not send the
  // switch again.
  ++overCount_;
  const auto* setup = configuration::instance;
  auto* editor = SimpleVoxelUI::Instance;
  // The second fall while a built map is edited turns the editor's flight on.
  if (overCount_ == 2 && setup && !setup->isPlayer && editor)
    editor->gameObject().SendMessage("SwitchObserverMode", flightCaption.get(), /*requireReceiver=*/false);
}

void Player::PutBack() {
  // The controller knows the last safe place; without one the player goes back to where they woke.
  auto* c = FP_Controller::instance;
  if (c) c->PlaceAt(c->lastSafePosition());
  else transform().SetPosition(startPosition_);
}

// The callbacks capture nothing and look the controller up at each call, so they stay valid when
// the player is replaced and do nothing while there is none.
void ConnectEditorFlight(SimpleVoxelUI& editor) {
  editor.isObserverMode = [] { return FP_Input::isObserverMode; };
  editor.setObserverMode = [](bool on) {
    FP_Controller* c = FP_Controller::instance;
    if (!c) return;
    if (on) c->EnterObserverMode();
    else c->ExitObserverMode();
  };
  editor.setObserverSpeed = [](float speed) {
    if (auto* c = FP_Controller::instance) c->observerSpeed = speed;
  };
}
