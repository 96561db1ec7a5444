/*
 * Picks clips and plays them through an AudioSource: a draw without repeats for the bank, a
 * two-part announcement run as a routine, and a random hit sound whenever the impact effect is
 * enabled. A missing source or clip means silence, not an error. The enemy line is the exception
 * to playing here, as its clip is only handed back to the caller.
 */
#include "ui/sound_bank.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

// ---------------------------------------------------------------------------------------------
// SoundBank

void SoundBank::Start() {
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
  const int count = static_cast<int>(clips.size());
  // A random start lets the first PlayRandom reach any clip; a fixed 0 would keep clip 0 from ever
  // coming first when there are several.
  lastIndex = count > 0 ? engine::Random::Range(0, count) : 0;
  engine::AudioSource* src = audioSource.get();
  if (src && src->playOnAwake) {
    // Stops the source's own clip so that the bank's choice is heard in its place.
    src->Stop();
    PlayRandom();
  }
}

// With 3 clips and lastIndex 2 the step is 1 or 2, giving (2+1)%3 = 0 or (2+2)%3 = 1, never 2.
void SoundBank::PlayRandom() {
  const int count = static_cast<int>(clips.size());
  engine::AudioSource* src = audioSource.get();
  if (count == 0) {
    if (!warnedEmpty_) engine::Log::Warning("SoundBank " + name() + " has no clips");
    warnedEmpty_ = true;
    return;
  }
  // Stepping 1..count-1 from the last index never lands on it again; one clip has no step to draw.
  const int index = count == 1 ? 0 : (lastIndex + engine::Random::Range(1, count)) % count;
  // Remembered even if nothing can be played below.
  lastIndex = index;
  if (!src || !clips[index]) return;
  src->clip = clips[index];
  src->Play();
}

// ---------------------------------------------------------------------------------------------
// GameVoice

void GameVoice::Awake() { instance = this; }

void GameVoice::OnDestroy() {
  // Another announcer may have taken over in its Awake; destroying this one must not clear that
  // entry.
  if (instance == this) instance = nullptr;
}

void GameVoice::PlayCapturePointVoice(int team, int pointIndex) {
  engine::AudioSource* src = audioSource.get();
  if (!src) return;
  src->Stop();
  StartRoutine(CapturePointVoice(team, pointIndex));
}

// Team 0 opens with the red line, any other value with the blue one. Without an opening clip the
// point's line starts at once.
engine::Routine GameVoice::CapturePointVoice(int team, int pointIndex) {
  const engine::AudioClipPtr opening = team == 0 ? RedStart : BlueStart;
  if (opening) {
    if (engine::AudioSource* src = audioSource.get()) {
      src->clip = opening;
      src->Play();
    }
    // Both lines share one source, so the second has to wait for the first one's full length or it
    // would cut it off.
    co_await engine::Wait(opening->length());
  }
  if (pointIndex < 0 || pointIndex >= static_cast<int>(CapturePointSounds.size())) co_return;
  const engine::AudioClipPtr& line = CapturePointSounds[pointIndex];
  // Fetched again because the source may have gone during the wait.
  engine::AudioSource* src = audioSource.get();
  if (!line || !src) co_return;
  src->clip = line;
  src->Play();
}

engine::AudioClipPtr GameVoice::PlayDiscoverEnemyVoice() const {
  if (discoverEnemySounds.empty()) return nullptr;
  return discoverEnemySounds[engine::Random::Range(0, static_cast<int>(discoverEnemySounds.size()))];
}

// ---------------------------------------------------------------------------------------------
// bulletHit

void bulletHit::OnEnable() {
  // Asked afresh on every enable, as a pooled effect can meet a different match or none.
  const std::vector<engine::AudioClipPtr>* hits = defaultHitSounds ? defaultHitSounds() : nullptr;
  engine::AudioSource* src = hitSound.get();
  if (!hits || !src || hits->empty()) return;
  const auto& sounds = *hits;
  const engine::AudioClipPtr& clip = sounds[engine::Random::Range(0, static_cast<int>(sounds.size()))];
  if (!clip) return;
  src->clip = clip;
  src->Play();
}
