#include "weapons/damage/au.h"

void au::Awake() {
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
}

void au::PlayOnce(const engine::AudioClipPtr& clip) {
  if (engine::AudioSource* source = audioSource.get(); source && clip) source->PlayOneShot(clip);
}

void au::PlayAttackSound() { PlayOnce(attackSound); }
void au::PlayAttackSound2() { PlayOnce(attackSound2); }
