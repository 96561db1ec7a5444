// What the player's hits and kills give back: the hit marker, the sounds a moment later, the kill
// count and the kill effects, which go back to a bounded pool a second later.
#include "engine/core/log.h"
#include "match/game.h"
#include "weapons/fp_weapon_controller.h"

// Turns hits and kills into cues: hit, armor and headshot sounds are deferred through Invoke,
// while a kill plays its sound at once and places its effects. Kill takes each effect from a queue
// keyed by the address of its template, or instantiates one, then starts a routine that hands it
// to ReturnKillEffectToPool. killEffectTemplate_ remembers which template an object came from, so
// the return can find the right queue. A missing source or clip means silence, not an error.
void FP_WeaponController::PlayFeedback(const engine::AudioClipPtr& clip) {
  if (!feedbackSource) feedbackSource = GetComponent<engine::AudioSource>();
  if (engine::AudioSource* source = feedbackSource.get(); source && clip) source->PlayOneShot(clip);
}

void FP_WeaponController::Hit() {
  if (engine::Animator* marker = hitAnimator.get()) marker->Play("hit");
  Invoke(&FP_WeaponController::PlayHitSoundNow, kHitSoundDelay);
}

void FP_WeaponController::PlayArmorSound() { Invoke(&FP_WeaponController::PlayArmorSoundNow, kArmorSoundDelay); }

void FP_WeaponController::PlayHeadshotSound() {
  Invoke(&FP_WeaponController::PlayHeadshotSoundNow, kHeadshotSoundDelay);
}

void FP_WeaponController::PlayerKillSound() { PlayFeedback(killSound); }

void FP_WeaponController::Kill(engine::Transform* node) {
  ++Game::KillCount;
  if (engine::Animator* marker = hitAnimator.get()) marker->Play("kill");
  PlayerKillSound();
  const FP_Weapon* w = currentWeapon.get();
  // The count, marker and sound need neither a weapon nor a place; only the effects below do.
  if (!w || !node) return;
  for (const engine::Prefab& effect : w->killEffects) {
    if (!effect) continue;
    engine::GameObject* made = nullptr;
    auto& queue = killEffectPool_[&effect];
    // A pooled object may have been destroyed while it waited, so empty references are popped
    // until a live one turns up or the queue runs out.
    while (!made && !queue.empty()) {
      made = queue.front().get();
      queue.pop_front();
    }
    if (!made) {
      made = &engine::Instantiate(effect);
      killEffectTemplate_[made] = &effect;
    }
    made->transform().SetParent(nullptr);
    made->transform().SetPositionAndRotation(node->position(), node->rotation());
    made->SetActive(true);
    killEffectRoutines_[made] = StartRoutine(ReturnKillEffectAfterDelay(*made, kKillEffectSeconds));
  }
}

engine::Routine FP_WeaponController::ReturnKillEffectAfterDelay(engine::Ref<engine::GameObject> effect, float delay) {
  co_await engine::Wait(delay);
  if (engine::GameObject* g = effect.get()) ReturnKillEffectToPool(*g);
}

void FP_WeaponController::ReturnKillEffectToPool(engine::GameObject& effect) {
  killEffectRoutines_.erase(&effect);
  auto it = killEffectTemplate_.find(&effect);
  if (it == killEffectTemplate_.end()) return;
  auto& queue = killEffectPool_[it->second];
  // Dead references go first, otherwise they would count against kKillEffectsKept and a live
  // effect would be destroyed for nothing.
  std::erase_if(queue, [](const engine::Ref<engine::GameObject>& g) { return !g.get(); });
  if (queue.size() >= kKillEffectsKept) {
    killEffectTemplate_.erase(it);
    engine::Destroy(effect);
    return;
  }
  effect.SetActive(false);
  effect.transform().SetParent(&transform(), true);
  queue.emplace_back(effect);
}

size_t FP_WeaponController::pooledKillEffects(const engine::Prefab& effect) const {
  auto it = killEffectPool_.find(&effect);
  return it == killEffectPool_.end() ? 0 : it->second.size();
}
