// Hits, stun, kill credit, death by mode, the extraction loot box and rebirth.
#include <algorithm>

#include "ai/bodies/ragdoll_controller.h"
#include "ai/soldier/ai.h"
#include "economy/achievement_manager.h"
#include "economy/enemy_killed_event.h"
#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/render/components.h"
#include "inventory/container_item.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/inventory_controller.h"
#include "match/game.h"
#include "ui/ui_control.h"
#include "weapons/damage/damage_hooks.h"

using engine::Vector3;

namespace {

// The local player: its receiver's owner says so, or its object carries the player's name.
bool IsLocalPlayerReceiver(const IDamageable* d) {
  return d && (d->IsPlayers() || d->gameObject().name() == AI::kPlayerObjectName);
}

// Without a Game the mode reads as Td, so death and rebirth then take the ordinary respawn branch.
Game::GameMode CurrentMode() { return Game::Instance ? Game::Instance->gameMode : Game::GameMode::Td; }

using game::GridItemData;
using game::GridItemDataUtility;

void Store(containerItem& box, std::unique_ptr<GridItemData> data) {
  // A null item is dropped quietly, so callers can pass on a failed lookup without testing it.
  // Otherwise the box takes ownership.
  if (!data) return;
  containerItem::SavedItemInfo info;
  info.data = std::move(data);
  box.storedItems.push_back(std::move(info));
}

// A worn helmet or vest: the database's item carrying the armour the soldier had left.
void StoreArmor(containerItem& box, const GridItemData* worn, const std::optional<IDamageable::ArmorData>& armor,
                const game::GridItemDatabase* db, const char* addedLine, const char* missingLine) {
  // Nothing is stored for a piece that is missing, has no name or has a maximum armour of zero or
  // less.
  if (!armor || armor->maxArmorValue <= 0 || !worn || worn->itemName().empty()) return;
  std::unique_ptr<GridItemData> item = GridItemDataUtility::CreateItemDataFromDatabase(db, worn->itemName(), 1);
  if (!item) {
    engine::Log::Warning(missingLine + worn->itemName());
    return;
  }
  // The copy below needs a target, and the database item may come without armour data.
  if (!item->armorData) item->armorData.emplace();
  GridItemDataUtility::CopyArmorData(&*item->armorData, &*armor);
  engine::Log::Info(engine::Format(addedLine, worn->itemName(), armor->armorValue, armor->maxArmorValue));
  Store(box, GridItemDataUtility::CloneItemData(item.get(), -1));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hits and stun

void AI::TakeDamage(const FP_WeaponData* weaponHit, float remainingHealth, IDamageable* enemy, engine::GameObject*,
                    float damage, bool isHead) {
  Hit(weaponHit, remainingHealth, enemy, damage, isHead);
}

void AI::Hit(const FP_WeaponData* weaponHit, float remainingHealth, IDamageable* attacker, float, bool isHead) {
  // Further hits on a dead soldier are ignored, so kill credit is given once per life; Reborn
  // clears the flag.
  if (over) return;
  if (engine::Animator* anim = animator.get()) {
    anim->SetLayerWeight(2, 0.5f);
    anim->SetTrigger("hit");
  }
  // Kept for later steps: the kill event takes its weapon name from here and the ragdoll push its
  // force. It may be null, and both check for that.
  weaponData = weaponHit;
  if (Game* g = Game::Instance; g && audioSource.get())
    if (auto clip = g->GetRandomHitSound()) audioSource->PlayOneShot(clip);
  const bool isPlayerAttack = attacker && attacker->gameObject().name() == kPlayerObjectName;
  // The mark outlives this hit: if someone else lands the last shot, HandleDeath turns it into an
  // assist.
  if (isPlayerAttack) isPlayerHit = true;
  if (remainingHealth > 0) {
    HandleNonLethalDamage(attacker);
    return;
  }
  // Credit comes before Over, which clears isPlayerHit; in the other order assists would be lost.
  HandleDeath(isPlayerAttack, isHead);
  Over();
}

void AI::ApplyStun(float duration) {
  isStunned = true;
  // The end is an absolute game time: a 3 s stun at time 20 ends at 23.
  stunEndTime = engine::Time::time() + duration;
  StopAgent(false);
  SetWalkRun(false, false);
  Game* game = Game::Instance;
  // The effect is created once, under the head if there is one and otherwise under the soldier,
  // and later stuns replay it.
  if (game && game->stunnedCirclingStarsFx && !stunFx.get()) {
    const IDamageable* self = receiver.get();
    engine::GameObject* head = self ? self->HeadTransform.get() : nullptr;
    engine::GameObject& fx =
        engine::Instantiate(game->stunnedCirclingStarsFx, head ? &head->transform() : &transform());
    fx.transform().SetLocalPosition(Vector3(0));
    if (auto* particles = fx.GetComponentInChildren<engine::ParticleSystem>(true)) stunFx = *particles;
  }
  if (engine::ParticleSystem* fx = stunFx.get()) {
    fx->Play();
    // A later stun lasts longer: its own stop replaces the earlier one.
    CancelInvoke(&AI::PauseEffect);
    // This stops only the particles; isStunned is not touched by it.
    Invoke(&AI::PauseEffect, duration);
  }
}

void AI::PauseEffect() {
  if (engine::ParticleSystem* fx = stunFx.get()) fx->Stop();
}

// ---------------------------------------------------------------------------------------------
// Kill credit

int AI::KillExperience(MatchGameMode mode, bool heroVictim, bool isHead) {
  // The victim's kind matters only in Biohazard. A head shot adds 100 in every case, for example
  // 600 to 700 for a hero.
  if (mode == MatchGameMode::Biohazard) return heroVictim ? (isHead ? 700 : 600) : (isHead ? 400 : 300);
  return isHead ? 200 : 100;
}

void AI::HandleDeath(bool isPlayerAttack, bool isHead) {
  Game* game = Game::Instance;
  IDamageable* self = receiver.get();
  // Both tallies are updated whoever fired, and the killer is taken from the receiver's enemy, not
  // from the attacker passed to Hit.
  if (game && self) {
    game->UpdatePlayerDeaths(self);
    game->UpdatePlayerKills(self->enemy.get(), self);
  }
  bool assist = false, head = false;
  int exp = 0;
  // A last shot by the player is a kill. An earlier player hit makes it an assist, except in Dm.
  // Any other death leaves early, with no tip and no event.
  if (isPlayerAttack) {
    if (weaponSetHooks.kill) weaponSetHooks.kill(&transform());
    exp = KillExperience(CurrentMode(), IsHero(), isHead);
    head = isHead;
  } else if (isPlayerHit && CurrentMode() != Game::GameMode::Dm) {
    if (game && game->addPlayerScore) game->addPlayerScore(kAssistScore, false);
    assist = true;
    exp = kAssistScore;
  } else {
    return;
  }
  if (UiControl* ui = UiControl::Instance) ui->ShowKillTip(gameObject().name(), assist, head, exp);
  // An assist's tip is shown without the head mark, while the event still carries isHead from the
  // last shot.
  CreateKillEvent(assist, isHead);
}

void AI::CreateKillEvent(bool isAssist, bool isHead) {
  if (!AchievementManager::Instance || !weaponData) return;
  EnemyKilledEvent e;
  e.weaponId = weaponData->weaponName;
  e.enemyId = gameObject().name();
  e.isHeadshot = isHead;
  e.isAssist = isAssist;
  // The event lives on this stack frame, so the pointer is good only for the length of the call.
  AchievementManager::PostEvent(&e);
}

// ---------------------------------------------------------------------------------------------
// Death

void AI::Over() {
  if (over) return;
  // The ammunition count is saved before the resets below; CreateEnemyBox writes it into the
  // dropped weapon.
  if (weapon) ammoCount = weapon->currentAmmo;
  isPlayerHit = false;
  EnableRagdoll();
  IDamageable* self = receiver.get();
  if (IDamageable* part = self ? self->lastHitPart.get() : nullptr) part->ApplyImpactForce();
  SetMarkers(false);
  OnAiDeath.Invoke(this);
  FullReset();
  over = true;
  HideRenderObjects();
  // A soldier killed within a second of rebirth still has this call pending; left in place, it
  // would start navigation on a dead body.
  CancelInvoke(&AI::StartNavigation);
  // The agent is stopped while still enabled and then switched off; Reborn switches it on again
  // before warping it.
  StopAgent(true);
  if (engine::NavMeshAgent* a = agent.get()) a->SetEnabled(false);
  Game* game = Game::Instance;
  if (game && self) game->RespawnCount(static_cast<int>(self->team));
  StopTrackedRoutines();
  if (game) game->RemoveAI(*this);
  const Game::GameMode mode = CurrentMode();
  const bool hero = IsHero();
  // The mode picks the ending. DMZ leaves a loot box and destroys the body later; a Biohazard
  // non-hero is converted and no rebirth is queued; the rest queue Reborn, which itself turns away
  // some modes.
  if (mode == Game::GameMode::DMZ) {
    if (game && self && hero) game->OnHunterDeath(*self);
    CreateEnemyBox();
    Invoke(&AI::DestroyInDMZ, kDestroyInDmzSeconds);
  } else if (mode == Game::GameMode::Biohazard && !hero) {
    if (game && self) {
      game->ConvertToBioInfected(*self, 0);
      if (IsLocalPlayerReceiver(self->enemy.get())) ++game->infectedCount;
    }
  } else {
    if (game && self && hero) game->OnHunterDeath(*self);
    Invoke(&AI::Reborn, kRebornSeconds);
  }
}

// The fall follows the last shot: a small push back along it, scaled by the weapon's force.
void AI::EnableRagdoll() {
  RagdollController* r = raggy.get();
  if (!r) return;
  // With an attack vector of (0, 0, 10) and a damageForce of 5 the push is (0, 0, -5). Without a
  // weapon it stays at (0, 0, -1).
  Vector3 force = aiAttackVector * -0.1f;
  if (weaponData) force = force * weaponData->damageForce;
  r->EnableRagdoll(force);
}

void AI::DestroyInDMZ() { gameObject().scene().Destroy(gameObject()); }

void AI::CreateEnemyBox() {
  game::InventoryController* hub = game::InventoryController::instance;
  if (!hub || !hub->enemyBoxPrefab) {
    engine::Log::Warning("[AI] 无法创建敌人盒子：InventoryController或enemyBoxPrefab为空");
    return;
  }
  const Vector3 at = transform().position() + Vector3(0, kEnemyBoxLift, 0);
  engine::GameObject& boxObject = engine::Instantiate(hub->enemyBoxPrefab, at, transform().rotation());
  auto* box = boxObject.GetComponent<containerItem>();
  if (!box) {
    engine::Log::Warning("[AI] 敌人盒子预制体缺少containerItem组件");
    // An instance without the container component could hold no loot, so it is removed rather than
    // left in the scene.
    boxObject.scene().Destroy(boxObject);
    return;
  }
  const game::GridItemDatabase* db = hub->containerPanel.get() ? hub->itemDatabase.get() : nullptr;
  if (!db) {
    engine::Log::Warning("[AI] 无法获取物品数据库，无法添加武器和子弹到敌人盒子");
    return;
  }
  // Whatever the prefab held is cleared, so the box carries only what is added below.
  box->storedItems.clear();
  const GridItemData* bulletItem = weapon ? weapon->bulletData : nullptr;
  // The bullet can be non-null only when the weapon is, which is why the ammunition block further
  // down uses the weapon without testing it.
  const GridItemData::BulletData* bullet = bulletItem && bulletItem->bulletData ? &*bulletItem->bulletData : nullptr;
  if (weapon && !weapon->weaponName.empty()) {
    std::unique_ptr<GridItemData> item = GridItemDataUtility::CreateItemDataFromDatabase(db, weapon->weaponName, 1);
    if (item && item->weaponData) {
      if (bullet) {
        item->weaponData->bulletName = bullet->name;
        if (!item->weaponData->currentBulletData) item->weaponData->currentBulletData.emplace();
        GridItemDataUtility::CopyBulletData(&*item->weaponData->currentBulletData, bullet);
      }
      std::unique_ptr<GridItemData> stored = GridItemDataUtility::CloneItemData(item.get(), -1);
      // The count goes on the copy that is stored; the item from the database call is freed at the
      // end of this block.
      stored->weaponData->bulletCount = ammoCount;
      Store(*box, std::move(stored));
    }
  }
  if (bullet) {
    // The limits may come in either order: 30 and 10 become 10 and 30. The upper end is passed as
    // hi + 1 so that 30 itself can be drawn.
    const int lo = std::min(weapon->minRandomBullets, weapon->maxRandomBullets);
    const int hi = std::max(weapon->minRandomBullets, weapon->maxRandomBullets);
    const int count = engine::Random::Range(lo, hi + 1);
    const std::string& name = bulletItem->itemName().empty() ? bullet->name : bulletItem->itemName();
    if (std::unique_ptr<GridItemData> item = GridItemDataUtility::CreateItemDataFromDatabase(db, name, count)) {
      // Bullet data from the database wins; the weapon's own is used only when the item has none.
      if (!item->bulletData) item->bulletData = *bullet;
      Store(*box, std::move(item));
    }
  }
  if (IDamageable* self = receiver.get()) {
    // The receiver's armorData belongs to the headgear and its vestData to the vest; swapping them
    // would store each piece with the other's values.
    StoreArmor(*box, equippedHeadgear.get(), self->armorData, db, "[AI] 添加头盔 {0} 到掉落箱，护甲值: {1}/{2}",
               "[AI] 无法在数据库中找到头盔: ");
    StoreArmor(*box, equippedVest.get(), self->vestData, db, "[AI] 添加防弹衣 {0} 到掉落箱，护甲值: {1}/{2}",
               "[AI] 无法在数据库中找到防弹衣: ");
  }
  std::unique_ptr<GridItemData> tag = GridItemDataUtility::CreateItemDataFromDatabase(db, "铭牌", 1);
  // If the database lacks the tag, a basic item of the same name takes its place.
  Store(*box, tag ? std::move(tag) : GridItemDataUtility::CreateBasicItemData("铭牌", 1));
  box->isOpened = false;
  // A config already on the prefab is left as it is; the name and colour are set only on a new
  // one.
  if (!box->refreshConfig) {
    box->refreshConfig = std::make_shared<game::GridContainerRefreshConfig>();
    box->refreshConfig->boxName = "战利品";
    box->refreshConfig->boxColor = hub->enemyBoxColor;
  }
  engine::Log::Info(engine::Format("[AI] 在 ({0:F2}, {1:F2}, {2:F2}) 创建敌人盒子，包含 {3} 个物品", at.x, at.y, at.z,
                                   static_cast<int>(box->storedItems.size())));
}

// ---------------------------------------------------------------------------------------------
// Rebirth

void AI::Reborn() {
  IDamageable* self = receiver.get();
  Game* game = Game::Instance;
  // This runs from a delayed call, so it checks again that the receiver exists and the soldier is
  // still dead.
  if (!self || !over) return;
  const Game::GameMode mode = CurrentMode();
  // The wave modes' soldiers are the director's support teammates: a call is never renewed.
  if (mode == Game::GameMode::Roguelike || mode == Game::GameMode::Zombie || mode == Game::GameMode::DMZ) {
    gameObject().scene().Destroy(gameObject());
    return;
  }
  // Over queues this call for a Biohazard hero too; it ends here, leaving the hero dead.
  if (mode == Game::GameMode::Biohazard && IsHero()) return;
  // The point comes first: with none the soldier stays dead and hidden and tries again later,
  // rather than standing up inert where it fell.
  engine::Ref<engine::GameObject> point;
  // With no Game there is no point to ask for, and the soldier rises where it lies.
  if (game) {
    point = game->GetRespawnPoint(static_cast<int>(self->team));
    if (!point.get()) {
      Invoke(&AI::Reborn, kRebornSeconds);
      return;
    }
  }
  SetGrenadeProbability();
  isPlayerHit = false;
  ShowBody(true);
  if (RagdollController* r = raggy.get()) r->DisableRagdoll();
  currentTargetPoint = nullptr;
  // The maximum is reset along with the health, so a change made to it during the last life does
  // not carry over.
  self->health = self->maxHealth = baseHealth;
  if (game) enemyList = game->GetEnemyList(static_cast<int>(self->team), self);
  if (engine::NavMeshAgent* a = agent.get()) a->SetEnabled(true);
  if (engine::GameObject* p = point.get()) {
    // A built map's start points are props: their parent carries the facing.
    engine::Transform* facing = game->mc && p->transform().parent() ? p->transform().parent() : &p->transform();
    transform().SetPositionAndRotation(p->transform().position(), facing->rotation());
    // The warp places the agent at the same point as the transform, and it needs the agent enabled
    // above.
    if (engine::NavMeshAgent* a = UsableAgent()) a->Warp(p->transform().position());
  }
  // A new life: the modules forget the last one's panic, search, cover and move.
  FullReset();
  ResetTimers();
  _hasGrenade = true;
  _isThrowingGrenade = false;
  // This undoes the stop made at death and drops the old path, so the agent is free to move when
  // navigation starts.
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->ResetPath();
    a->updateRotation = true;
    a->SetIsStopped(false);
  }
  ResetAnimation();
  SetMarkers(true);
  // From here hits count again, and the soldier rejoins the game's list that Over took it from.
  over = false;
  if (game) game->AddAI(*this);
  // Navigation starts one second later; Over cancels the call if the soldier dies first.
  Invoke(&AI::StartNavigation, 1);
  // Protection is only a flag here, and the delayed CancelInvincible takes it off.
  self->invincible = true;
  self->StartFlash();
  Invoke(&AI::CancelInvincible, kInvincibleSeconds);
  if (game && game->knife) SetKnifeModeStatus(true);
  // The game clock runs on through a pause: a soldier reborn then waits for the resume with the others.
  if (Game::Stop) PauseAI();
}

void AI::ResetAnimation() {
  engine::Animator* anim = animator.get();
  if (!anim) return;
  anim->Play("idle", 2, 0);
  // Hit raises this layer to 0.5; without the reset a reborn soldier would keep the hit layer
  // blended in.
  anim->SetLayerWeight(2, 0);
  SetWalkRun(false, false);
  anim->SetFloat("walkType", 0);
}

void AI::CancelInvincible() {
  // The receiver is looked up again because it may be gone by the time this delayed call runs.
  if (IDamageable* self = receiver.get()) self->invincible = false;
}
