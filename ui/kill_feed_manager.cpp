/*
 * Shows each kill as a line of text and reuses the line objects. A line goes from the pool into
 * the active deque and, once its time is up, back to the pool, either at once or from the callback
 * that ends its fade. The deque is kept oldest first, so the display limit and the expiry both
 * take from the front. Name colours come from comparing the two fighters with the local player,
 * whom the `viewer` callback supplies.
 */
#include "ui/kill_feed_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/time.h"
#include "engine/ui/ui_factory.h"
#include "weapons/damage/idamageable.h"

namespace {

// Each channel is clamped and rounded to two hex digits, so six digits and the terminator fit the
// buffer. The default enemy colour 0.8, 0.2, 0.2 becomes 204, 51, 51, written CC3333; alpha is
// dropped.
std::string HexOf(engine::Color c) {
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return hex;
}

// A name in a rich line: a '<' of the player's own name must not open a tag.
std::string Colored(const std::string& name, engine::Color c) {
  // Going byte by byte is enough for UTF-8: the byte of '<' never occurs inside a multi-byte
  // character, so Chinese names pass unchanged.
  std::string safe;
  for (char ch : name) safe += ch == '<' ? std::string("＜") : std::string(1, ch);
  return "<color=#" + HexOf(c) + ">" + safe + "</color>";
}

void SetColoredText(const engine::Ref<engine::Text>& ref, const std::string& text, engine::Color c) {
  if (engine::Text* t = ref.get()) {
    t->SetText(text);
    t->color = c;
  }
}

// Killer, the weapon in brackets (none without a name), victim, and the headshot mark.
std::string PlainLine(const std::string& killer, const std::string& weapon, const std::string& victim, bool isHeadshot) {
  std::string line = killer + (weapon.empty() ? " " : " [" + weapon + "] ") + victim;
  return isHeadshot ? line + " (爆头)" : line;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A line

void KillFeedItem::Awake() {
  auto* group = GetComponent<engine::CanvasGroup>();
  canvasGroup = group ? *group : gameObject().AddComponent<engine::CanvasGroup>();
}

void KillFeedItem::Setup(const std::string& killer, const std::string& victim, const std::string& weapon,
                         bool isHeadshot, engine::Color killerColor, engine::Color victimColor) {
  // Set both ways, because a reused line may still show the mark of its previous kill.
  if (auto* h = isHeadObject.get()) h->SetActive(isHeadshot);
  // The presence of victimText picks the layout. In the plain one the colours travel as tags
  // inside the string, and the text's own colour is left alone.
  if (victimText.get()) {
    SetColoredText(killerText, killer, killerColor);
    SetColoredText(victimText, victim, victimColor);
    if (auto* t = weaponText.get()) t->SetText(weapon);
  } else if (engine::Text* t = killerText.get()) {
    t->SetText(PlainLine(Colored(killer, killerColor), weapon, Colored(victim, victimColor), isHeadshot));
  }
  // A line from the pool was hidden or faded to alpha 0 and would stay invisible without this.
  if (auto* g = canvasGroup.get()) g->alpha = 1;
}

void KillFeedItem::FadeOut(std::function<void()> onComplete) {
  engine::CanvasGroup* group = canvasGroup.get();
  // With nothing to fade the callback runs before FadeOut returns, so the line still reaches the
  // pool.
  if (!group) {
    if (onComplete) onComplete();
    return;
  }
  engine::Ref<engine::CanvasGroup> ref = *group;
  engine::Tween::To([ref] { return ref.get() ? ref->alpha : 0.0f; },
                    [ref](float a) {
                      if (auto* g = ref.get()) g->alpha = a;
                    },
                    0.0f, fadeOutDuration)
      .SetEase(engine::Ease::OutQuad)
      .SetLink(*this)
      .OnComplete(std::move(onComplete));
}

void KillFeedItem::HideImmediate() {
  engine::Tweens::Kill(this);
  if (auto* g = canvasGroup.get()) g->alpha = 0;
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// The feed

void KillFeedManager::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void KillFeedManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// The first rule that matches decides: the local player's own kill or death, then a Neutral
// fighter, then the player's side.
KillFeedManager::Colors KillFeedManager::ChooseColors(const GamePlayerData& killer, const GamePlayerData& victim) const {
  // An unset callback and an empty result both mean no match. A match whose player is gone still
  // has a side, used further down.
  const std::optional<Viewer> game = viewer ? viewer() : std::nullopt;
  const IDamageable* local = game ? game->player : nullptr;
  const IDamageable* k = killer.team.get();
  const IDamageable* v = victim.team.get();
  // The null test on `local` matters: without it a missing player would equal a killer with no
  // team component and colour that killer as the player.
  if (local && k == local) return {playerColor, enemyColor};
  if (local && v == local) return {enemyColor, playerColor};
  using Team = IDamageable::Team;
  // Stands before the side rules, so a teammate killed by a Neutral fighter gets the enemy colour
  // and not the teammate colour.
  if ((k && k->team == Team::Neutral) || (v && v->team == Team::Neutral)) return {enemyColor, enemyColor};
  if (!game) return {enemyColor, enemyColor};
  const Team playerTeam = local ? local->team : game->playerTeam;
  // The killer is tested first, so when one teammate kills another the victim is shown in the
  // enemy colour.
  if (k && k->team == playerTeam) return {teammateColor, enemyColor};
  if (v && v->team == playerTeam) return {enemyColor, teammateColor};
  return {enemyColor, enemyColor};
}

KillFeedItem* KillFeedManager::GetPooledItem() {
  // Entries whose line no longer exists are dropped on the way to a usable one.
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
  // One line per kill: the text fills the line and runs on to the left rather than wrapping.
  engine::GameObject& go = engine::UiFactory::CreateObject(parentTransform, "KillFeedItem");
  auto& item = go.AddComponent<KillFeedItem>();
  engine::Text& text = engine::UiFactory::CreateText(go.transform(), "Killer", "", 22, engine::TextAnchor::MiddleRight);
  text.rectTransform().Stretch();
  text.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  // victimText stays unset, which makes Setup write the whole line into this one text.
  item.killerText = text;
  return &item;
}

void KillFeedManager::ReturnItemToPool(KillFeedItem& item, bool useAnimation) {
  if (!useAnimation || !useFadeOutAnimation) {
    item.HideImmediate();
    pooledItems_.push_back(item);
    return;
  }
  // The callback may run after the feed or the line is gone, so it holds Refs and checks both, not
  // raw pointers.
  engine::Ref<KillFeedManager> self = *this;
  engine::Ref<KillFeedItem> line = item;
  item.FadeOut([self, line] {
    KillFeedManager* feed = self.get();
    KillFeedItem* faded = line.get();
    if (!feed || !faded) return;
    faded->gameObject().SetActive(false);
    feed->pooledItems_.push_back(line);
  });
}

void KillFeedManager::ReturnOldestItemToPool() {
  // front() needs a non-empty deque, which both callers check first.
  KillFeedItem* oldest = activeItems_.front().get();
  activeItems_.pop_front();
  if (oldest) ReturnItemToPool(*oldest, false);
}

void KillFeedManager::AddKillMessage(const GamePlayerData& killer, const GamePlayerData& victim,
                                     const FP_WeaponData* weapon, bool isHeadShot, bool) {
  // Taken before room is made, so the line dropped below cannot serve this same kill. With five
  // shown and an empty pool, the sixth kill creates a sixth object and the dropped one waits for
  // the seventh.
  KillFeedItem* item = GetPooledItem();
  const Colors colors = ChooseColors(killer, victim);
  item->Setup(killer.playerName, victim.playerName, weapon ? weapon->weaponName : std::string(), isHeadShot,
              colors.killer, colors.victim);
  item->gameObject().SetActive(true);
  // A reused line keeps its old place among its siblings, so it is moved to the end to stand as
  // the newest.
  item->transform().SetAsLastSibling();
  while (static_cast<int>(activeItems_.size()) >= maxDisplayItems && !activeItems_.empty()) ReturnOldestItemToPool();
  // Stamped at each showing; a reused line with its old time would expire on the next Update.
  item->shownAt = engine::Time::timeAsDouble();
  activeItems_.push_back(*item);
}

// Every line waits the same time, so the oldest expires first.
void KillFeedManager::Update() {
  const double now = engine::Time::timeAsDouble();
  while (!activeItems_.empty()) {
    KillFeedItem* oldest = activeItems_.front().get();
    // A line shown at 10.0 stays at 13.9 and goes at 14.0. One that no longer exists fails the
    // test and is removed without blocking those behind it.
    if (oldest && now - oldest->shownAt < kLineSeconds) break;
    activeItems_.pop_front();
    if (oldest) ReturnItemToPool(*oldest, true);
  }
}

// Lines already fading have left activeItems_, so they finish their fade and return to the pool by
// themselves.
void KillFeedManager::ClearAllKillMessages() {
  while (!activeItems_.empty()) ReturnOldestItemToPool();
}
