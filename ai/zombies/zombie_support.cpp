// The director's support call: five soldier teammates for a while, ticked here in small batches
// since no match driver ticks them, and the panel counting the call down.
#include <cmath>

#include "ai/zombies/zombie_management.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "match/game.h"
#include "weapons/damage/idamageable.h"

void ZombieManagement::StartSupport() {
  // The flag stays up until HideSupportLater has run, so a call is also refused while the finished
  // panel is still showing.
  if (isSupporting) return;  // the previous call is still on the panel
  isSupporting = true;
  for (int i = 0; i < kTeammates; ++i) SpawnTeammate();
  if (auto* ui = supportCountDownUI.get()) ui->SetActive(true);
  if (auto* t = supportCountDownText.get()) t->SetText("60s");
  if (auto* f = supportCountDownFill.get()) f->SetFillAmount(1);
  StopRoutine(supportHide_);
  supportCountdown_ = StartRoutine(SupportCountdownRoutine());
}

void ZombieManagement::SpawnTeammate() {
  if (!makeTeammate) return;
  engine::Vector3 position{0, 0, 0};
  engine::Quaternion rotation{1, 0, 0, 0};
  if (auto* p = teammateSpawnPoint.get()) {
    position = p->transform().position();
    rotation = p->transform().rotation();
  }
  // The soldier's death event leads to AiOver, which takes it out of both lists.
  MatchAI* ai = makeTeammate(position, rotation, [this](MatchAI* dead) { AiOver(dead); });
  if (!ai) return;
  if (IDamageable* d = ai->damageable()) {
    d->team = IDamageable::Team::Blue;
    d->teamIndex = 0;
    d->health = d->maxHealth = kTeammateHealth;
    enemyList->push_back(engine::Ref<IDamageable>(d));
  }
  if (setTeammateDifficulty) setTeammateDifficulty(*ai, 1);
  else ai->difficulty = 1;
  // Shares the list itself, so later changes to zombieList reach the soldier without another call.
  ai->enemyList = zombieList;
  aiList.push_back(engine::Ref<MatchAI>(ai));
}

// Counts in game time and writes the text only when the whole second changes. From 60, the first
// frame leaves \"60s\" standing; the next has just under 60 left, floors to 59 and writes \"59s\".
// While Game::Stop is set, nothing is subtracted.
engine::Routine ZombieManagement::SupportCountdownRoutine() {
  float left = supportDuration;
  int shown = static_cast<int>(std::floor(left));
  while (true) {
    if (left <= 0) {
      EndSupport();
      co_return;
    }
    if (!Game::Stop) {
      const int s = static_cast<int>(std::floor(left));
      if (s != shown) {
        shown = s;
        if (auto* t = supportCountDownText.get()) t->SetText(std::to_string(s) + "s");
      }
      if (auto* f = supportCountDownFill.get()) f->SetFillAmount(left / supportDuration);
      left -= engine::Time::deltaTime();
    }
    co_await engine::NextFrame();
  }
}

void ZombieManagement::EndSupport() {
  if (playSupportEnd) playSupportEnd();
  const auto teammates = aiList;  // their death events shrink the list
  for (const auto& ref : teammates) {
    MatchAI* ai = ref.get();
    if (!ai) continue;
    if (endTeammate) endTeammate(*ai);
    AiOver(ai);  // also when the soldier raises no death event any more
  }
  aiList.clear();
  supportHide_ = StartRoutine(HideSupportLater());
}

engine::Routine ZombieManagement::HideSupportLater() {
  // Real time, so the panel also closes when the time scale is 0.
  co_await engine::WaitRealtime(kSupportHideDelay);
  if (auto* ui = supportCountDownUI.get()) ui->SetActive(false);
  isSupporting = false;
}

// Can run twice for one soldier, from its death event and from EndSupport; the second run finds
// nothing to remove.
void ZombieManagement::AiOver(MatchAI* ai) {
  if (!ai) return;
  std::erase_if(aiList, [ai](const engine::Ref<MatchAI>& r) { return !r || r.get() == ai; });
  IDamageable* d = ai->damageable();
  // The test on d keeps a soldier without a receiver from matching empty entries.
  std::erase_if(*enemyList, [d](const engine::Ref<IDamageable>& r) { return d && r.get() == d; });
}

// Ticks up to maxAIProcessPerFrame active soldiers per interval and remembers in aiFrameIndex_
// where to go on. Inactive or destroyed ones are passed over without using up the batch.
void ZombieManagement::UpdateAIsInBatches() {
  if (aiList.empty()) return;
  const float now = engine::Time::time();
  if (now - lastAIUpdateTime_ < aiUpdateInterval) return;
  lastAIUpdateTime_ = now;
  if (aiFrameIndex_ >= static_cast<int>(aiList.size())) aiFrameIndex_ = 0;
  int ticked = 0;
  while (ticked < maxAIProcessPerFrame && aiFrameIndex_ < static_cast<int>(aiList.size())) {
    // A tick may end in a death that shrinks aiList, so the entry is copied and the size read
    // again on each turn.
    const auto ref = aiList[aiFrameIndex_++];
    MatchAI* ai = ref.get();
    if (!ai || !ai->gameObject().activeInHierarchy()) continue;
    ai->TickAI();
    ++ticked;
  }
  if (aiFrameIndex_ >= static_cast<int>(aiList.size())) aiFrameIndex_ = 0;
}
