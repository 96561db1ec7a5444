// The kill feed: one line per counted kill (killer, weapon, victim, headshot mark), at most
// `maxDisplayItems` shown, each gone 4 s after it appeared. Lines are pooled.
//
//   feed.AddKillMessage(killerRecord, victimRecord, victim.weapon, victim.isHead, killerIsPlayer);
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/ui/widgets.h"
#include "match/game_player_data.h"

class FP_WeaponData;

class KillFeedItem : public engine::Component {
 public:
  engine::Ref<engine::Text> killerText, victimText, weaponText;
  engine::Ref<engine::GameObject> isHeadObject;
  double shownAt = 0;

  void Setup(const std::string& killer, const std::string& weapon, const std::string& victim, bool isHeadShot);
  void HideImmediate();
};

class KillFeedManager : public engine::Component {
 public:
  static inline KillFeedManager* Instance = nullptr;
  static constexpr float kLineSeconds = 4;

  int maxDisplayItems = 5;
  engine::Ref<engine::GameObject> killFeedContainer;  // parent of the lines
  engine::Prefab killFeedItemPrefab;  // empty: a plain text line

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void AddKillMessage(const GamePlayerData& killer, const GamePlayerData& victim, const FP_WeaponData* weapon,
                      bool isHeadShot, bool isPlayer);
  void ClearAllKillMessages();
  const std::deque<engine::Ref<KillFeedItem>>& activeItems() const { return activeItems_; }

 private:
  KillFeedItem* GetPooledItem();
  void ReturnOldestItemToPool();

  std::deque<engine::Ref<KillFeedItem>> activeItems_;  // oldest first
  std::vector<engine::Ref<KillFeedItem>> pooledItems_;
};
