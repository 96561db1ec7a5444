// A weapon's sound component: its clips (fire, draw, magazine out and in, bolt, attack, hit) play
// on one audio source, and it holds the weapon's shot effects. Soldiers' knife animations play
// their attack sounds through it.
//
//   weapon.AddComponent<au>().attackSound = clip;   // the object's audio source is found at Awake
//   sounds.PlayAttackSound();
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/render/components.h"

class au : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> audioSource;  // none: the one on this object, taken at Awake
  engine::AudioClipPtr fireSound, drawSound, magOutSound, magInSound, boltSound, attackSound, attackSound2, hitSound;
  std::vector<engine::Ref<engine::ParticleSystem>> fxs;  // shot effects

  void Awake() override;
  // Each plays once, and only when both the source and its clip exist.
  void PlayAttackSound();
  void PlayAttackSound2();

 private:
  void PlayOnce(const engine::AudioClipPtr& clip);
};
