// The kill feed: one line per counted kill (killer, weapon, victim, headshot mark), the names
// coloured by their relation to the local player, at most `maxDisplayItems` shown, each gone
// 4 s after it appeared (fading out when `useFadeOutAnimation`). Lines are pooled; a fading line
// is neither shown nor pooled until its fade ends.
//
//   feed.AddKillMessage(killerRecord, victimRecord, victim.weapon, victim.isHead, killerIsPlayer);
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/ui/widgets.h"
#include "match/session/game_player_data.h"
#include "weapons/damage/idamageable.h"

class FP_WeaponData;

class KillFeedItem : public engine::Component {
 public:
  // A line without `victimText` is the plain one: the whole line, coloured, in `killerText`.
  engine::Ref<engine::Text> killerText, victimText, weaponText;
  engine::Ref<engine::GameObject> isHeadObject;
  float fadeOutDuration = 0.5f;
  engine::Ref<engine::CanvasGroup> canvasGroup;  // taken from the line, or added
  double shownAt = 0;

  void Awake() override;
  // Headshot mark, both names (none: empty) in their colours, the weapon, alpha 1.
  void Setup(const std::string& killer, const std::string& victim, const std::string& weapon, bool isHeadshot,
             engine::Color killerColor, engine::Color victimColor);
  // Alpha to 0 over `fadeOutDuration` (quadratic ease-out), then `onComplete`; at once without a
  // group alpha.
  void FadeOut(std::function<void()> onComplete);
  void HideImmediate();
};

class KillFeedManager : public engine::Component {
 public:
  static inline KillFeedManager* Instance = nullptr;
  static constexpr float kLineSeconds = 4;

  // The running match's local player (may be gone) and its side; none without a match. The
  // match driver fills it when it wakes.
  struct Viewer {
    const IDamageable* player = nullptr;
    IDamageable::Team playerTeam = IDamageable::Team::None;
  };
  static inline std::function<std::optional<Viewer>()> viewer;

  int maxDisplayItems = 5;
  bool useFadeOutAnimation = true;
  engine::Ref<engine::GameObject> killFeedContainer;  // parent of the lines
  engine::Prefab killFeedItemPrefab;  // empty: a plain text line
  engine::Color teammateColor{0.5f, 0.5f, 0.5f, 1};
  engine::Color playerColor{0.2f, 0.8f, 0.2f, 1};
  engine::Color enemyColor{0.8f, 0.2f, 0.2f, 1};

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // `isPlayer` does not change the line.
  void AddKillMessage(const GamePlayerData& killer, const GamePlayerData& victim, const FP_WeaponData* weapon,
                      bool isHeadShot, bool isPlayer);
  // Every shown line back to the pool at once, without a fade.
  void ClearAllKillMessages();
  const std::deque<engine::Ref<KillFeedItem>>& activeItems() const { return activeItems_; }

 private:
  struct Colors {
    engine::Color killer, victim;
  };
  Colors ChooseColors(const GamePlayerData& killer, const GamePlayerData& victim) const;
  KillFeedItem* GetPooledItem();
  void ReturnOldestItemToPool();
  void ReturnItemToPool(KillFeedItem& item, bool useAnimation);

  std::deque<engine::Ref<KillFeedItem>> activeItems_;  // oldest first
  std::vector<engine::Ref<KillFeedItem>> pooledItems_;
};
