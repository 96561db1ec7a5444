// The clip players of a first-person weapon: `weaponAnim` plays the weapon model's own draw,
// reload and idle clips; `TestAnim` plays a clip on the arms and the same clip on its linked
// weapon player, so arms and weapon move together. Both are driven by animation events and scene
// set-up.
#pragma once

#include <functional>
#include <string>

#include "engine/anim/anim.h"
#include "engine/core/object.h"

// What both players share: a clip from time 0 at a speed, then idle.
class WeaponClipPlayer : public engine::Component {
 public:
  engine::Ref<engine::ClipPlayer> player;  // its object's when none
  engine::AnimationClipPtr reload, idle;

  // Nothing without a clip; at its end `OnEnd` runs (when given), then the idle clip.
  virtual void PlayAnimation(const engine::AnimationClipPtr& clip, float speed, std::function<void()> OnEnd);
  void PlayReload() { PlayAnimation(reload, 1, {}); }
  // Cross-fades to the idle clip over kIdleFadeSeconds.
  void PlayIdle();
  const std::string& currentState() const { return _currentState; }

  static constexpr float kIdleFadeSeconds = 0.2f;

 protected:
  engine::ClipPlayer* Player();

 private:
  std::string _currentState;  // the clip last started
};

class weaponAnim : public WeaponClipPlayer {
 public:
  engine::AnimationClipPtr draw;
  void PlayerDraw() { PlayAnimation(draw, 1, {}); }
};

class TestAnim : public WeaponClipPlayer {
 public:
  engine::Ref<class weaponAnim> weaponAnim;  // the weapon model's player, moved with the arms

  // The linked weapon player first, with no end action of its own, so `OnEnd` runs once.
  void PlayAnimation(const engine::AnimationClipPtr& clip, float speed, std::function<void()> OnEnd) override;
};
