// A weapon's sounds on one audio source: fire, draw, magazine out and in, bolt, the two melee
// attacks and the hit; and its shot particle effects. Soldiers' weapons hold one too, so it lives
// in the weapons' low room. Every call plays only when the source and the clip exist.
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/render/components.h"

class au : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClipPtr fireClip, drawClip, magOutClip, magInClip, boltClip, attackClip, attackClip2, hitClip;
  std::vector<engine::Ref<engine::ParticleSystem>> fxs;  // played with every shot

  void PlayFireSound();
  // `replacement` (an attachment's shot sound) when set, else the fire clip.
  void PlayFireSound(const engine::AudioClipPtr& replacement);
  void PlayDrawSound();
  void PlayMagOutSound();
  void PlayMagInSound();
  void PlayBoltSound();
  void PlayAttackSound();   // the light melee blow
  void PlayAttackSound2();  // the heavy one
  void PlayHitSound();
  void PlayFx();

 private:
  void Play(const engine::AudioClipPtr& clip);
};
