/*
 * Plays a clip on the object's clip player and falls back to the idle clip when it ends. Clips are
 * registered under their names on first use, and the started name is kept as the current state.
 * TestAnim passes the clip to its linked weapon player before playing it itself.
 */
#include "weapons/weapon_anim.h"

engine::ClipPlayer* WeaponClipPlayer::Player() {
  if (!player) player = GetComponent<engine::ClipPlayer>();
  return player.get();
}

void WeaponClipPlayer::PlayAnimation(const engine::AnimationClipPtr& clip, float speed, std::function<void()> OnEnd) {
  engine::ClipPlayer* p = Player();
  if (!clip || !p) return;
  if (!p->HasClip(clip->name())) p->AddClip(clip);
  p->SetSpeed(clip->name(), speed);
  _currentState = clip->name();
  // The end callback may outlive this component, so it holds a Ref and starts idle only if the
  // component is still there.
  engine::Ref<WeaponClipPlayer> self = *this;
  p->Play(clip->name(), 0, [self, OnEnd = std::move(OnEnd)] {
    if (OnEnd) OnEnd();
    if (WeaponClipPlayer* s = self.get()) s->PlayIdle();
  });
}

void WeaponClipPlayer::PlayIdle() {
  engine::ClipPlayer* p = Player();
  if (!idle || !p) return;
  if (!p->HasClip(idle->name())) p->AddClip(idle);
  _currentState = idle->name();
  p->Play(idle->name(), kIdleFadeSeconds);
}

void TestAnim::PlayAnimation(const engine::AnimationClipPtr& clip, float speed, std::function<void()> OnEnd) {
  if (!clip) return;
  if (class weaponAnim* w = weaponAnim.get()) w->PlayAnimation(clip, speed, {});
  WeaponClipPlayer::PlayAnimation(clip, speed, std::move(OnEnd));
}
