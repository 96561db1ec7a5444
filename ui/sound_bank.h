// Sounds that are not interface clicks: the bank a bullet flying past draws from, the capture
// voice lines of a match and the impact effect's hit sound.
//
//   SoundBank: a set of clips played at random, never the same clip twice in a row.
//   GameVoice: the match's announcer (one per match scene).
//   bulletHit: the pooled impact effect; every enable plays one of the driver's hit sounds.
#pragma once

#include <functional>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"

class SoundBank : public engine::Component {
 public:
  std::vector<engine::AudioClipPtr> clips;
  engine::Ref<engine::AudioSource> audioSource;  // taken from the object on the first frame
  bool fire = false;
  engine::Ref<engine::GameObject> icon;  // kept for the scene layout; nothing reads it
  int lastIndex = 0;

  void Start() override;
  // A random clip other than the last one (the only clip when there is one).
  void PlayRandom();

 private:
  bool warnedEmpty_ = false;
};

class GameVoice : public engine::Component {
 public:
  static inline GameVoice* instance = nullptr;

  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClipPtr RedStart;
  engine::AudioClipPtr BlueStart;
  std::vector<engine::AudioClipPtr> CapturePointSounds;  // by the point's index
  std::vector<engine::AudioClipPtr> discoverEnemySounds;

  void Awake() override;
  void OnDestroy() override;

  // The team's opening line, then the point's own line. A running announcement is not stopped:
  // both routines go on over the one source.
  void PlayCapturePointVoice(int team, int pointIndex);
  // A random clip for the caller to play, or none.
  engine::AudioClipPtr PlayDiscoverEnemyVoice() const;

 private:
  engine::Routine CapturePointVoice(int team, int pointIndex);
};

class bulletHit : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> hitSound;
  // The running match's hit sounds, none without a match; the match driver fills it.
  static inline std::function<const std::vector<engine::AudioClipPtr>*()> defaultHitSounds;

  void OnEnable() override;
};
