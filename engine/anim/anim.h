// Animation: tweens, curves, noise, key-frame clips, the Animator state machine and the clip player.
//
//   Tween::Move(door.transform(), {0, 3, 0}, 0.5f).SetEase(Ease::OutQuad).OnComplete([] { ... });
//   Tween::To([&] { return fov; }, [&](float v) { cam.fieldOfView = v; }, 40, 0.2f).SetUpdate(true);
//   Sequence s = Sequence::Create(); s.Append(a).Join(b).AppendInterval(0.2f).AppendCallback(fn);
//   Tweens::Kill(&door.transform());
//
//   auto clip = std::make_shared<AnimationClip>("reload", 1.2f);
//   clip->AddPositionKey("Mag", 0.0f, {0, 0, 0});  clip->AddPositionKey("Mag", 0.6f, {0, -0.2f, 0});
//   clip->AddEvent(0.5f, "OnMagOut");
//   auto ctrl = std::make_shared<AnimatorController>();
//   ctrl->AddState("idle", idleClip);  ctrl->AddState("reload", clip);
//   ctrl->AddTransition("reload", "idle", 0.2f).exitTime = 1;          // back to idle at the end
//   ctrl->AddTransition("*", "reload", 0.1f).When("reload", Condition::If);  // a trigger
//   animator.SetController(ctrl);  animator.SetTrigger("reload");
//
// Tweens advance in the frame's BeginFrame slot (TweenSystem); Animator and ClipPlayer advance in
// their own Update, so LateUpdate code sees this frame's pose. Events are called by name through
// GameObject::SendMessage unless a callback is set.
//
// Sections: eases, tweens and sequences, curves and noise, clips, Animator, ClipPlayer.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

inline constexpr int kTweenSystemOrder = -50;  // after input, before any Update

// ---------------------------------------------------------------------------------------------
// Eases

enum class Ease {
  Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc, InBack, OutBack, InOutBack, InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
float EvaluateEase(Ease ease, float t);  // t in 0..1; Back and Elastic overshoot

enum class LoopType { Restart, Yoyo };

// ---------------------------------------------------------------------------------------------
// Tweens

struct TweenCore;
class Sequence;

// A handle to a running tween; copies refer to the same tween. Setters return the handle so they
// chain. A tween on a destroyed object (its target or link) stops silently.
class Tween {
 public:
  Tween() = default;

  static Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
  static Tween To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration);
  static Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
  static Tween To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
  // Transforms: the tween's target is the transform, and it dies with its object.
  static Tween Move(Transform& t, Vector3 end, float duration);
  static Tween LocalMove(Transform& t, Vector3 end, float duration);
  static Tween Rotate(Transform& t, Vector3 endEuler, float duration);       // world, shortest way
  static Tween LocalRotate(Transform& t, Vector3 endEuler, float duration);
  static Tween Scale(Transform& t, Vector3 end, float duration);
  static Tween Scale(Transform& t, float end, float duration) { return Scale(t, Vector3(end), duration); }
  static Tween Delay(float seconds);  // nothing but time (with OnComplete: a delayed call)

  Tween& SetEase(Ease ease);
  Tween& SetEase(std::function<float(float)> curve);  // e.g. an AnimationCurve over 0..1
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
  Tween& SetUpdate(bool ignoreTimeScale);  // true: unscaled time, runs while the game is paused
  Tween& SetTarget(const void* target);  // key for Tweens::Kill
  Tween& SetLink(const Object& owner);   // stops when owner is destroyed; also its Kill key
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnKill(std::function<void()> fn);

  void Kill(bool complete = false);
  void Complete();  // jumps to the end and completes
  void Pause();
  void Play();
  bool IsActive() const;   // not yet completed or killed
  bool IsPlaying() const;  // active, not paused, past its delay
  float Elapsed() const;   // seconds since the delay ended
  float Duration(bool includeLoops = true) const;

  const std::shared_ptr<TweenCore>& core() const { return core_; }

 protected:
  explicit Tween(std::shared_ptr<TweenCore> c) : core_(std::move(c)) {}
  std::shared_ptr<TweenCore> core_;
  friend class Sequence;
};

// Tweens placed on a time line. A tween put in a sequence is driven by it only.
class Sequence : public Tween {
 public:
  static Sequence Create();
  Sequence& Append(const Tween& t);
  Sequence& Join(const Tween& t);  // at the start of the last appended one
  Sequence& Insert(float at, const Tween& t);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);

 private:
  using Tween::Tween;
};

class Tweens {
 public:
  // Kills every top-level tween with this target (or link); returns how many.
  static int Kill(const void* target, bool complete = false);
  static void KillAll(bool complete = false);
  static bool IsTweening(const void* target);
  static int ActiveCount();
  // The tween clock: once a frame with the scaled and the real seconds.
  static void Update(float deltaTime, float unscaledDeltaTime);
};

class TweenSystem : public EngineSystem {
 public:
  void BeginFrame() override;
  void Shutdown() override { Tweens::KillAll(); }
};

// ---------------------------------------------------------------------------------------------
// Curves and noise

struct Keyframe {
  float time = 0, value = 0;
  float inTangent = 0, outTangent = 0;  // slopes; an infinite one holds the value (a step)
};

enum class CurveWrap { Clamp, Loop, PingPong };

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);

  float Evaluate(float time) const;  // 0 for a curve without keys
  int AddKey(Keyframe key);          // kept sorted by time; returns its index
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  CurveWrap preWrapMode = CurveWrap::Clamp, postWrapMode = CurveWrap::Clamp;

 private:
  std::vector<Keyframe> keys_;
};

// 2D gradient noise with values in about [0, 1], smooth, 0.5 on whole-number points.
float PerlinNoise(float x, float y);

// ---------------------------------------------------------------------------------------------
// Clips: key-frame tracks on the transforms under the animated object.

struct AnimationEvent {
  float time = 0;         // normalised, 0..1 of the clip
  std::string function;   // called by name
  std::any parameter;     // passed with it (string, float or int), may be empty
};

class AnimationClip {
 public:
  enum class Property { Position, Rotation, Scale };
  struct Key {
    float time;
    Vector4 value;  // xyz for position/scale; a quaternion (x, y, z, w) for rotation
  };
  struct Track {
    std::string path;  // "" is the animated object itself, "Arm/Hand" a descendant
    Property property;
    std::vector<Key> keys;  // sorted by time
  };

  AnimationClip(std::string name, float length, bool loop = false)
      : name_(std::move(name)), length_(length > 0 ? length : 0), loop_(loop) {}

  void AddPositionKey(std::string_view path, float time, Vector3 localPosition);
  void AddRotationKey(std::string_view path, float time, Quaternion localRotation);
  void AddRotationKey(std::string_view path, float time, Vector3 localEuler) { AddRotationKey(path, time, Quat::Euler(localEuler)); }
  void AddScaleKey(std::string_view path, float time, Vector3 localScale);
  void AddEvent(float normalizedTime, std::string function, std::any parameter = {});

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  const std::vector<Track>& tracks() const { return tracks_; }
  const std::vector<AnimationEvent>& events() const { return events_; }
  Vector4 Sample(const Track& track, float seconds) const;

 private:
  Track& TrackFor(std::string_view path, Property p);
  void AddKey(std::string_view path, Property p, float time, Vector4 v);
  std::string name_;
  float length_;
  bool loop_;
  std::vector<Track> tracks_;
  std::vector<AnimationEvent> events_;
};
using AnimationClipPtr = std::shared_ptr<AnimationClip>;

// ---------------------------------------------------------------------------------------------
// Animator: named states on layers, parameters, transitions with conditions, cross-fades.

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  std::string parameter;
  Mode mode = Mode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // a state name, or "*" for any state
  std::string to;
  float duration = 0.25f;       // seconds of cross-fade
  bool hasExitTime = false;
  float exitTime = 1;           // normalised time of `from` after which it may leave
  std::vector<AnimatorCondition> conditions;
  bool canTransitionToSelf = false;

  AnimatorTransition& When(std::string parameter, AnimatorCondition::Mode mode, float threshold = 0) {
    conditions.push_back({std::move(parameter), mode, threshold});
    return *this;
  }
};

class AnimatorController {
 public:
  struct State {
    std::string name;
    AnimationClipPtr clip;  // may be empty: a state that only waits
    float speed = 1;
  };
  struct Layer {
    std::string name;
    float defaultWeight = 1;
    std::vector<State> states;  // the first is the default state
    std::vector<AnimatorTransition> transitions;
  };
  struct Parameter {
    std::string name;
    AnimatorParameterType type;
    float defaultValue = 0;
  };

  AnimatorController() { layers_.push_back({"Base Layer", 1, {}, {}}); }
  int AddLayer(std::string name, float defaultWeight = 0);
  State& AddState(std::string name, AnimationClipPtr clip, float speed = 1, int layer = 0);
  AnimatorTransition& AddTransition(std::string from, std::string to, float duration = 0.25f, int layer = 0);
  void AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);

  const std::vector<Layer>& layers() const { return layers_; }
  const std::vector<Parameter>& parameters() const { return parameters_; }

 private:
  std::vector<Layer> layers_;
  std::vector<Parameter> parameters_;
};
using AnimatorControllerPtr = std::shared_ptr<AnimatorController>;

struct AnimatorStateInfo {
  std::string name;
  int shortNameHash = 0;
  float normalizedTime = 0;  // grows past 1 as a clip repeats
  float length = 0;
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

class Animator : public Component {
 public:
  static int StringToHash(std::string_view name);  // stable across runs and platforms

  void SetController(AnimatorControllerPtr controller);
  const AnimatorControllerPtr& controller() const { return controller_; }
  float speed = 1;
  bool useUnscaledTime = false;
  // Called for every event with its function name and parameter; when empty the event is sent
  // to the object with GameObject::SendMessage.
  std::function<void(const std::string&, const std::any&)> onEvent;

  void SetFloat(std::string_view name, float v);
  void SetInteger(std::string_view name, int v);
  void SetBool(std::string_view name, bool v);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Starts a state now (normalizedTime < 0 keeps the time when it already plays).
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
  void CrossFade(std::string_view state, float normalizedDuration, int layer = 0);  // duration in the target's lengths
  void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = 0);
  int layerCount() const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float w);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;

  // Hand and foot goals for an IK pass: stored for the character code that consumes them.
  void SetIKPosition(AvatarIKGoal g, Vector3 p) { ik_[static_cast<int>(g)].position = p; }
  void SetIKRotation(AvatarIKGoal g, Quaternion q) { ik_[static_cast<int>(g)].rotation = q; }
  void SetIKPositionWeight(AvatarIKGoal g, float w) { ik_[static_cast<int>(g)].positionWeight = w; }
  void SetIKRotationWeight(AvatarIKGoal g, float w) { ik_[static_cast<int>(g)].rotationWeight = w; }
  Vector3 GetIKPosition(AvatarIKGoal g) const { return ik_[static_cast<int>(g)].position; }
  Quaternion GetIKRotation(AvatarIKGoal g) const { return ik_[static_cast<int>(g)].rotation; }
  float GetIKPositionWeight(AvatarIKGoal g) const { return ik_[static_cast<int>(g)].positionWeight; }
  float GetIKRotationWeight(AvatarIKGoal g) const { return ik_[static_cast<int>(g)].rotationWeight; }

  void Rebind();            // re-resolves track paths (after the hierarchy changed)
  void Step(float seconds); // advances by hand (Update calls it with the frame's time)
  void Update() override;
  Animator();
  ~Animator() override;

  struct Runtime;

 private:
  AnimatorControllerPtr controller_;
  std::unique_ptr<Runtime> rt_;
  struct IKGoal {
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    float positionWeight = 0, rotationWeight = 0;
  };
  IKGoal ik_[4];
};

// ---------------------------------------------------------------------------------------------
// ClipPlayer: the weapon models' player of named clips, each with its own speed, an optional
// cross-fade and an end-of-clip call.

class ClipPlayer : public Component {
 public:
  void AddClip(AnimationClipPtr clip, std::string name = {});  // name defaults to the clip's
  bool HasClip(std::string_view name) const;
  void SetSpeed(std::string_view name, float speed);
  float GetSpeed(std::string_view name) const;

  // Plays from time 0, fading from the current clip over `fadeSeconds`; `onEnd` runs once when
  // this clip reaches its end (never for a looping clip, nor when another clip replaced it).
  bool Play(std::string_view name, float fadeSeconds = 0, std::function<void()> onEnd = {});
  void Stop();
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  const std::string& currentClip() const;
  float normalizedTime() const;

  std::function<void(const std::string& clip)> onClipEnd;  // after every non-looping clip's end
  std::function<void(const std::string&, const std::any&)> onEvent;  // as Animator::onEvent
  bool useUnscaledTime = false;

  void Step(float seconds);
  void Update() override;
  ClipPlayer();
  ~ClipPlayer() override;

  struct Runtime;

 private:
  std::unique_ptr<Runtime> rt_;
};

}  // namespace engine
