/*
 * Plays a weapon's clips as one-shots through one shared source and starts its shot particles;
 * every sound method ends in Play, which holds the null checks.
 */
#include "weapons/damage/au.h"

void au::Play(const engine::AudioClipPtr& clip) {
  // Looked up again on later calls while none is found, so a source added afterwards still gets
  // used.
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();  // the object's own by default
  engine::AudioSource* source = audioSource.get();
  if (source && clip) source->PlayOneShot(clip);
}

void au::PlayFireSound() { Play(fireClip); }
void au::PlayFireSound(const engine::AudioClipPtr& replacement) { Play(replacement ? replacement : fireClip); }
void au::PlayDrawSound() { Play(drawClip); }
void au::PlayMagOutSound() { Play(magOutClip); }
void au::PlayMagInSound() { Play(magInClip); }
void au::PlayBoltSound() { Play(boltClip); }
void au::PlayAttackSound() { Play(attackClip); }
void au::PlayAttackSound2() { Play(attackClip2); }
void au::PlayHitSound() { Play(hitClip); }

void au::PlayFx() {
  for (const auto& fx : fxs)
    if (engine::ParticleSystem* p = fx.get()) p->Play();
}
