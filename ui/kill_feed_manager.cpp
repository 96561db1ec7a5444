#include "ui/kill_feed_manager.h"

#include "economy/fp_weapon_data.h"
#include "engine/core/time.h"
#include "engine/ui/ui_factory.h"

void KillFeedItem::Setup(const std::string& killer, const std::string& weapon, const std::string& victim,
                         bool isHeadShot) {
  if (auto* t = killerText.get()) t->SetText(killer);
  if (auto* t = weaponText.get()) t->SetText(weapon);
  if (auto* t = victimText.get()) t->SetText(victim);
  if (auto* h = isHeadObject.get()) h->SetActive(isHeadShot);
}

void KillFeedItem::HideImmediate() { gameObject().SetActive(false); }

void KillFeedManager::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void KillFeedManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

KillFeedItem* KillFeedManager::GetPooledItem() {
  while (!pooledItems_.empty()) {
    KillFeedItem* item = pooledItems_.back().get();
    pooledItems_.pop_back();
    if (item) return item;
  }
  engine::GameObject* parent = killFeedContainer.get();
  engine::Transform& parentTransform = parent ? parent->transform() : transform();
  if (killFeedItemPrefab) {
    engine::GameObject& go = engine::Instantiate(killFeedItemPrefab, &parentTransform);
    if (auto* item = go.GetComponent<KillFeedItem>()) return item;
    return &go.AddComponent<KillFeedItem>();
  }
  engine::GameObject& go = engine::UiFactory::CreateObject(parentTransform, "KillFeedItem");
  auto& item = go.AddComponent<KillFeedItem>();
  item.killerText = engine::UiFactory::CreateText(go.transform(), "Killer", "", 22);
  return &item;
}

void KillFeedManager::ReturnOldestItemToPool() {
  KillFeedItem* oldest = activeItems_.front().get();
  activeItems_.pop_front();
  if (!oldest) return;
  oldest->HideImmediate();
  pooledItems_.push_back(oldest);
}

void KillFeedManager::AddKillMessage(const GamePlayerData& killer, const GamePlayerData& victim,
                                     const FP_WeaponData* weapon, bool isHeadShot, bool) {
  KillFeedItem* item = GetPooledItem();
  const std::string weaponName = weapon ? weapon->weaponName : std::string();
  if (item->weaponText.get()) {
    item->Setup(killer.playerName, weaponName, victim.playerName, isHeadShot);
  } else {  // the plain line carries everything in one text
    std::string line = killer.playerName + " [" + weaponName + "] " + victim.playerName + (isHeadShot ? " (爆头)" : "");
    item->Setup(line, "", "", isHeadShot);
  }
  item->gameObject().SetActive(true);
  item->transform().SetAsLastSibling();
  while (static_cast<int>(activeItems_.size()) >= maxDisplayItems && !activeItems_.empty()) ReturnOldestItemToPool();
  item->shownAt = engine::Time::timeAsDouble();
  activeItems_.push_back(item);
}

// Every line waits the same time, so the oldest expires first.
void KillFeedManager::Update() {
  const double now = engine::Time::timeAsDouble();
  while (!activeItems_.empty()) {
    KillFeedItem* oldest = activeItems_.front().get();
    if (oldest && now - oldest->shownAt < kLineSeconds) break;
    ReturnOldestItemToPool();
  }
}

void KillFeedManager::ClearAllKillMessages() {
  while (!activeItems_.empty()) ReturnOldestItemToPool();
}
