// Key-frame clips, the pose machinery shared by Animator and ClipPlayer (binding track paths to
// transforms, sampling, cross-fades, layer weights, events), and the two components.
#include <algorithm>
#include <cmath>

#include "engine/anim/anim.h"
#include "engine/core/time.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Clips

AnimationClip::Track& AnimationClip::TrackFor(std::string_view path, Property p) {
  // The pair of path and property is the key: a match is returned as it stands, so a clip holds
  // one track per pair and AddKey calls in any order gather in it.
  for (auto& t : tracks_)
    if (t.path == path && t.property == p) return t;
  tracks_.push_back({std::string(path), p, {}});
  return tracks_.back();
}

void AnimationClip::AddKey(std::string_view path, Property p, float time, Vector4 v) {
  auto& keys = TrackFor(path, p).keys;
  // upper_bound lands after the keys that share this time, so keys stay sorted, as Sample's binary
  // search needs, and equal times keep the order they were added in. Two keys at one time inside a
  // track make a step: Sample runs up to the first and carries on from the second.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  keys.insert(it, {time, v});
}

void AnimationClip::AddPositionKey(std::string_view path, float t, Vector3 v) { AddKey(path, Property::Position, t, {v, 0}); }
void AnimationClip::AddScaleKey(std::string_view path, float t, Vector3 v) { AddKey(path, Property::Scale, t, {v, 0}); }
void AnimationClip::AddRotationKey(std::string_view path, float t, Quaternion q) {
  // slerp in Sample expects unit quaternions, so the length is taken out once here rather than at
  // each sample.
  q = glm::normalize(q);
  AddKey(path, Property::Rotation, t, {q.x, q.y, q.z, q.w});
}

void AnimationClip::AddEvent(float normalizedTime, std::string function, std::any parameter) {
  // Event times are fractions of the clip, held to 0..1, because Playing::Advance adds the loop
  // number to them.
  events_.push_back({Mathf::Clamp01(normalizedTime), std::move(function), std::move(parameter)});
  // Sorting keeps firing order equal to time order within a loop; being stable, it leaves events
  // at the same time in the order they were added.
  std::stable_sort(events_.begin(), events_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

namespace {
// The quaternion constructor takes w first while the packed vector keeps it last, so the two
// helpers have to stay mirror images of each other.
Quaternion ToQuat(const Vector4& v) { return Quaternion(v.w, v.x, v.y, v.z); }
Vector4 FromQuat(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace

Vector4 AnimationClip::Sample(const Track& track, float t) const {
  const auto& k = track.keys;
  // Read as a rotation this value is the identity; Vector3 conversion drops the last component for
  // the other properties.
  if (k.empty()) return {0, 0, 0, 1};
  // Times outside the keys hold the nearest end value. These two returns also guarantee that the
  // search below finds a key on both sides of t.
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  auto it = std::upper_bound(k.begin(), k.end(), t, [](float x, const Key& key) { return x < key.time; });
  const Key& a = *(it - 1);
  const Key& b = *it;
  // Since a.time <= t < b.time, the divisor is above zero even when keys share a time. With keys
  // at 1 and 3 and t = 1.5, s is 0.25.
  float s = (t - a.time) / (b.time - a.time);
  // Rotations are unpacked and turned along the arc; a plain lerp of the four numbers would not
  // keep unit length.
  if (track.property == Property::Rotation) return FromQuat(glm::slerp(ToQuat(a.value), ToQuat(b.value), s));
  return a.value + (b.value - a.value) * s;
}

// ---------------------------------------------------------------------------------------------
// Pose machinery

namespace {

// One bit per channel, so a pose can record which of the three were animated for each transform.
enum : uint8_t { kPos = 1, kRot = 2, kScale = 4 };

uint8_t Bit(AnimationClip::Property p) {
  return p == AnimationClip::Property::Position ? kPos : p == AnimationClip::Property::Rotation ? kRot : kScale;
}

// Rest values are the local transform as it stood when the path was first resolved, and they fill
// in wherever no track writes.
struct Bound {
  Ref<GameObject> object;
  Vector3 restPos, restScale;
  Quaternion restRot;
};

// Four parallel arrays share the index of Bindings::list. A clear mask bit means that the value is
// still only the rest pose and must not reach the transform.
struct Pose {
  std::vector<Vector3> pos, scale;
  std::vector<Quaternion> rot;
  std::vector<uint8_t> mask;
  // Clearing keeps the vectors' capacity, so refilling them with the rest pose every step normally
  // allocates nothing.
  void Reset(const std::vector<Bound>& b) {
    pos.clear();
    scale.clear();
    rot.clear();
    mask.clear();
    Grow(b);
  }
  // Adds the rest pose of bindings made since the pose was sized.
  void Grow(const std::vector<Bound>& b) {
    // Starting at the current size leaves entries that were already sampled untouched; only
    // bindings appended since then are added, with no channel marked.
    for (size_t i = mask.size(); i < b.size(); ++i) {
      pos.push_back(b[i].restPos);
      rot.push_back(b[i].restRot);
      scale.push_back(b[i].restScale);
      mask.push_back(0);
    }
  }
};

// Track paths resolved to transforms under the animated object, with their rest pose.
struct Bindings {
  std::vector<Bound> list;
  std::map<std::string, int, std::less<>> byPath;
  bool dirty = true;

  // Returns the index into list, or -1 when the path names no transform. The empty path stands for
  // the root itself. Misses are cached as well, so a child that appears later is not seen until
  // Clear runs.
  int Resolve(Transform& root, const std::string& path) {
    auto it = byPath.find(path);
    if (it != byPath.end()) return it->second;
    Transform* t = path.empty() ? &root : root.Find(path);
    int idx = -1;
    if (t) {
      idx = static_cast<int>(list.size());
      // The rest pose is read at this moment. After Clear, the next call reads it again from
      // whatever the transforms hold by then, including values an animation wrote.
      list.push_back({Ref<GameObject>(t->gameObject()), t->localPosition(), t->localScale(), t->localRotation()});
    }
    byPath[path] = idx;
    return idx;
  }

  void Clear() {
    list.clear();
    byPath.clear();
    dirty = true;
  }
};

// Maps running time to a time inside the clip. For a clip of length 2, 5 seconds becomes 1 when
// looping and 2 otherwise; negative time becomes 0 in both cases, and a clip without length is
// always sampled at 0.
float ClipTime(const AnimationClip& c, float seconds) {
  if (c.length() <= 0) return 0;
  return c.loop() ? std::fmod(std::max(0.0f, seconds), c.length()) : Mathf::Clamp(seconds, 0.0f, c.length());
}

void SampleInto(const AnimationClip& clip, float seconds, Transform& root, Bindings& b, Pose& out) {
  float t = ClipTime(clip, seconds);
  for (const auto& track : clip.tracks()) {
    // Resolve may append to the list, which makes i larger than the pose; the Grow that follows
    // must come before any write at i.
    int i = b.Resolve(root, track.path);
    if (i < 0) continue;
    out.Grow(b.list);
    Vector4 v = clip.Sample(track, t);
    switch (track.property) {
      case AnimationClip::Property::Position: out.pos[i] = Vector3(v); break;
      case AnimationClip::Property::Rotation: out.rot[i] = ToQuat(v); break;
      case AnimationClip::Property::Scale: out.scale[i] = Vector3(v); break;
    }
    out.mask[i] |= Bit(track.property);
  }
}

// dst = lerp(dst, src, w) on src's channels; dst gains them.
void BlendOver(Pose& dst, const Pose& src, float w, const std::vector<Bound>& b) {
  dst.Grow(b);
  for (size_t i = 0; i < src.mask.size() && i < dst.mask.size(); ++i) {
    uint8_t m = src.mask[i];
    if (m & kPos) dst.pos[i] = dst.pos[i] + (src.pos[i] - dst.pos[i]) * w;
    if (m & kRot) dst.rot[i] = glm::slerp(dst.rot[i], src.rot[i], w);
    if (m & kScale) dst.scale[i] = dst.scale[i] + (src.scale[i] - dst.scale[i]) * w;
    dst.mask[i] |= m;
  }
}

// Writes nothing but marked channels, so position, rotation or scale without a track stays under
// the control of other code. A binding whose object is gone is passed over, which keeps the
// remaining indices valid.
void WritePose(const Pose& p, const Bindings& b) {
  for (size_t i = 0; i < p.mask.size() && i < b.list.size(); ++i) {
    GameObject* go = b.list[i].object.get();
    if (!go || !p.mask[i]) continue;
    Transform& t = go->transform();
    if (p.mask[i] & kPos) t.SetLocalPosition(p.pos[i]);
    if (p.mask[i] & kRot) t.SetLocalRotation(p.rot[i]);
    if (p.mask[i] & kScale) t.SetLocalScale(p.scale[i]);
  }
}

using EventSink = std::function<void(const AnimationEvent&)>;

// One clip playing: its time in seconds and the events it passes.
struct Playing {
  // An index into the owner's state list; -1 means nothing has been played, and callers test for
  // it before indexing.
  int state = -1;
  AnimationClipPtr clip;
  float speed = 1;
  // Not wrapped for looping clips, so normalized() also counts loops: 5 seconds into a clip of
  // length 2 is 2.5. Only ClipTime folds it back.
  float time = 0;
  bool fresh = true;  // an event at its very start still fires on the first step

  float length() const { return clip ? clip->length() : 0; }
  float normalized() const { return length() > 0 ? time / length() : 0; }

  // Returns true when a non-looping clip passed its end during this step.
  bool Advance(float dt, const EventSink& sink) {
    // Events fire in the span after `before` up to and including the new time, so one that lies
    // exactly on a step boundary fires once. Time must be kept from before the addition for this.
    float before = time;
    time += dt * speed;
    bool inclusive = fresh;
    fresh = false;
    float len = length();
    // Without a clip or a length there is nothing to pass and no end to report, though time has
    // already moved on.
    if (!clip || len <= 0) return false;
    float n0 = before / len, n1 = time / len;
    int lastLoop = clip->loop() ? static_cast<int>(std::floor(n1)) : 0;
    // Walks every loop the step touched, so a long step misses no event. Length 2, time 1.75 to
    // 2.25: n0 is 0.875 and n1 is 1.125, so an event at 0.9 fires in loop 0 and one at 0.1, as
    // 1.1, in loop 1. Without looping only loop 0 counts. Playing backwards fires none.
    for (int k = static_cast<int>(std::floor(n0)); k <= lastLoop && k >= 0; ++k)
      for (const auto& e : clip->events()) {
        float at = static_cast<float>(k) + e.time;
        if ((at > n0 || (inclusive && at >= n0)) && at <= n1 && sink) sink(e);
      }
    // True only on the step that crosses the end, since from then on `before` is no longer below
    // len; end callbacks rely on that.
    return !clip->loop() && before < len && time >= len;
  }
};

struct LayerPlayback {
  // `next` means something only while `fading` is set; it can hold an old clip afterwards, so test
  // the flag before reading it.
  Playing cur, next;
  bool fading = false;
  float fadeDuration = 0, fadeElapsed = 0;
  // Read by Animator when it stacks layers; ClipPlayer has a single layer and does not use it.
  float weight = 1;

  void StartFade(Playing to, float seconds) {
    // With no time to fade or nothing to fade from, the clip is switched at once. This also keeps
    // fadeDuration above zero, which the division in Sample depends on.
    if (seconds <= 0 || cur.state < 0) {
      cur = std::move(to);
      fading = false;
      return;
    }
    // A fade already under way loses its incoming clip here and starts over from cur.
    // ClipPlayer::Play moves next into cur beforehand to avoid that.
    next = std::move(to);
    fading = true;
    fadeDuration = seconds;
    fadeElapsed = 0;
  }

  // Returns the clips that ended (cur first, then next) through the flags.
  void Advance(float dt, const EventSink& sink, bool* curEnded, bool* nextEnded) {
    *curEnded = cur.Advance(dt, sink);
    *nextEnded = false;
    if (!fading) return;
    *nextEnded = next.Advance(dt, sink);
    // Fade time follows the dt passed in, not the speed of either clip.
    fadeElapsed += dt;
    if (fadeElapsed >= fadeDuration) {
      // The incoming clip keeps its own time when it takes over, so the hand-over causes no jump.
      // The reset drops its clip pointer and puts the state back to -1.
      cur = std::move(next);
      next = {};
      fading = false;
    }
  }

  // out and scratchB must be different poses: the current clip is sampled into one, the incoming
  // clip into the other, and the second is then blended over the first.
  void Sample(Transform& root, Bindings& b, Pose& scratchB, Pose& out) const {
    out.Reset(b.list);
    if (cur.clip) SampleInto(*cur.clip, cur.time, root, b, out);
    if (fading && next.clip) {
      scratchB.Reset(b.list);
      SampleInto(*next.clip, next.time, root, b, scratchB);
      // 0.1 seconds into a fade of 0.4 gives the incoming clip a weight of 0.25.
      BlendOver(out, scratchB, Mathf::Clamp01(fadeElapsed / fadeDuration), b.list);
    }
  }
};

// A callback replaces the message: SendMessage runs only when no handler is set.
void Dispatch(GameObject& go, const std::function<void(const std::string&, const std::any&)>& cb, const AnimationEvent& e) {
  if (cb) cb(e.function, e.parameter);
  else go.SendMessage(e.function, e.parameter);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Animator

int AnimatorController::AddLayer(std::string name, float w) {
  layers_.push_back({std::move(name), w, {}, {}});
  return static_cast<int>(layers_.size()) - 1;
}

AnimatorController::State& AnimatorController::AddState(std::string name, AnimationClipPtr clip, float speed, int layer) {
  // An index out of range goes to the nearest layer. At least one layer must exist, or the upper
  // bound would fall below the lower one.
  layer = std::clamp(layer, 0, static_cast<int>(layers_.size()) - 1);
  layers_[layer].states.push_back({std::move(name), std::move(clip), speed});
  return layers_[layer].states.back();
}

AnimatorTransition& AnimatorController::AddTransition(std::string from, std::string to, float duration, int layer) {
  layer = std::clamp(layer, 0, static_cast<int>(layers_.size()) - 1);
  AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.duration = duration;
  // Without an exit time PickTransition ignores a transition that has no conditions, so the caller
  // has to add a condition or set an exit time through the returned reference.
  t.hasExitTime = false;
  layers_[layer].transitions.push_back(std::move(t));
  return layers_[layer].transitions.back();
}

// Declaring a name again changes it in place, which keeps names unique. Animators copy the
// defaults in SetController, so those already set up do not notice.
void AnimatorController::AddParameter(std::string name, AnimatorParameterType type, float def) {
  for (auto& p : parameters_)
    if (p.name == name) { p.type = type; p.defaultValue = def; return; }
  parameters_.push_back({std::move(name), type, def});
}

// Everything that changes during playback lives here, apart from the controller, which is held by
// pointer. Parameters of all types share one float. layers runs parallel to the controller's
// layers. The poses are members so that their storage is reused between steps.
struct Animator::Runtime {
  struct Param {
    AnimatorParameterType type;
    float value;
  };
  std::map<std::string, Param, std::less<>> params;
  std::vector<LayerPlayback> layers;
  Bindings bindings;
  Pose result, layerPose, scratch;
};

int Animator::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  // Going through unsigned char keeps bytes above 127 from being sign-extended, and the unsigned
  // product wraps by definition. The final int may be negative.
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return static_cast<int>(h);
}

Animator::Animator() = default;
Animator::~Animator() = default;

namespace {

// When names repeat, the state added first wins.
int FindState(const AnimatorController::Layer& l, std::string_view name) {
  for (size_t i = 0; i < l.states.size(); ++i)
    if (l.states[i].name == name) return static_cast<int>(i);
  return -1;
}

// `state` must be a valid index. Clip and speed are copied, so later edits to the controller's
// state reach a layer only when that state is started again.
Playing MakePlaying(const AnimatorController::Layer& l, int state, float seconds) {
  Playing p;
  p.state = state;
  p.clip = l.states[state].clip;
  p.speed = l.states[state].speed;
  p.time = seconds;
  return p;
}

}  // namespace

void Animator::SetController(AnimatorControllerPtr c) {
  controller_ = std::move(c);
  // A null rt_ is how the other methods recognise that there is no controller. Setting one starts
  // from scratch: parameters, layer weights and bindings are all built anew.
  rt_.reset();
  if (!controller_) return;
  rt_ = std::make_unique<Runtime>();
  for (auto& p : controller_->parameters()) rt_->params[p.name] = {p.type, p.defaultValue};
  for (auto& l : controller_->layers()) {
    LayerPlayback lp;
    // The first layer gets weight 1 whatever its default says, because the others are blended on
    // top of it.
    lp.weight = rt_->layers.empty() ? 1 : l.defaultWeight;
    // The state added first is the one a layer starts in. A layer with no states keeps state -1.
    if (!l.states.empty()) lp.cur = MakePlaying(l, 0, 0);
    rt_->layers.push_back(std::move(lp));
  }
}

namespace {
template <class Rt>
typename Rt::Param* ParamOf(Rt* rt, std::string_view name, AnimatorParameterType type) {
  // The type matters only when the parameter is created. An existing one keeps its type, so a
  // trigger set through SetBool is still reset by Step.
  if (!rt) return nullptr;
  auto it = rt->params.find(name);
  if (it == rt->params.end()) {
    // Parameters set before being declared exist from then on (scripts set what they need).
    it = rt->params.emplace(std::string(name), typename Rt::Param{type, 0}).first;
  }
  return &it->second;
}
}  // namespace

void Animator::SetFloat(std::string_view n, float v) { if (auto* p = ParamOf(rt_.get(), n, AnimatorParameterType::Float)) p->value = v; }
void Animator::SetInteger(std::string_view n, int v) { if (auto* p = ParamOf(rt_.get(), n, AnimatorParameterType::Int)) p->value = static_cast<float>(v); }
void Animator::SetBool(std::string_view n, bool v) { if (auto* p = ParamOf(rt_.get(), n, AnimatorParameterType::Bool)) p->value = v ? 1.0f : 0.0f; }
void Animator::SetTrigger(std::string_view n) { if (auto* p = ParamOf(rt_.get(), n, AnimatorParameterType::Trigger)) p->value = 1; }
void Animator::ResetTrigger(std::string_view n) { if (auto* p = ParamOf(rt_.get(), n, AnimatorParameterType::Trigger)) p->value = 0; }

namespace {
float ReadParam(const Animator::Runtime* rt, std::string_view n) {
  if (!rt) return 0;
  auto it = rt->params.find(n);
  // A name nobody declared or set reads as 0, and reading does not create it.
  return it == rt->params.end() ? 0 : it->second.value;
}
}  // namespace

float Animator::GetFloat(std::string_view n) const { return ReadParam(rt_.get(), n); }
// Rounds to the nearest integer, with halves away from zero: 2.5 reads as 3.
int Animator::GetInteger(std::string_view n) const { return static_cast<int>(std::lround(ReadParam(rt_.get(), n))); }
bool Animator::GetBool(std::string_view n) const { return ReadParam(rt_.get(), n) != 0; }
bool Animator::HasParameter(std::string_view n) const { return rt_ && rt_->params.count(n); }

int Animator::layerCount() const { return rt_ ? static_cast<int>(rt_->layers.size()) : 0; }
float Animator::GetLayerWeight(int l) const { return rt_ && l >= 0 && l < layerCount() ? rt_->layers[l].weight : 0; }
void Animator::SetLayerWeight(int l, float w) {
  // Layer 0 is excluded, since Step blends it at full weight regardless.
  if (rt_ && l > 0 && l < layerCount()) rt_->layers[l].weight = Mathf::Clamp01(w);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!rt_ || layer < 0 || layer >= layerCount()) return;
  const auto& l = controller_->layers()[layer];
  int s = FindState(l, state);
  if (s < 0) return;
  LayerPlayback& lp = rt_->layers[layer];
  // A negative start time means "carry on if this state is already current"; for any other state
  // it starts from 0.
  if (normalizedTime < 0 && lp.cur.state == s) return;
  float len = l.states[s].clip ? l.states[s].clip->length() : 0;
  // The fraction becomes seconds, so 0.5 on a clip of length 2 starts at 1. The new playback
  // counts as fresh, so an event exactly at that point still fires.
  lp.cur = MakePlaying(l, s, std::max(0.0f, normalizedTime) * len);
  lp.fading = false;
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer) {
  if (!rt_ || layer < 0 || layer >= layerCount()) return;
  const auto& l = controller_->layers()[layer];
  int s = FindState(l, state);
  if (s < 0) return;
  // The target starts from 0 even when it is the current state, which then fades into a second run
  // of itself.
  rt_->layers[layer].StartFade(MakePlaying(l, s, 0), seconds);
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer) {
  if (!rt_ || layer < 0 || layer >= layerCount()) return;
  float len = rt_->layers[layer].cur.length();
  // The duration is a fraction of the current clip: 0.25 of a clip of length 2 is 0.5 seconds. If
  // that has no length the target's is used, and if neither has one the duration is 0 and
  // StartFade switches at once.
  if (len <= 0) {
    int s = FindState(controller_->layers()[layer], state);
    if (s >= 0 && controller_->layers()[layer].states[s].clip) len = controller_->layers()[layer].states[s].clip->length();
  }
  CrossFadeInFixedTime(state, normalizedDuration * len, layer);
}

namespace {
AnimatorStateInfo InfoOf(const AnimatorController::Layer& l, const Playing& p) {
  AnimatorStateInfo info;
  // With no state there is no name to look up, so the defaults are returned.
  if (p.state < 0) return info;
  info.name = l.states[p.state].name;
  info.shortNameHash = Animator::StringToHash(info.name);
  info.normalizedTime = p.normalized();
  info.length = p.length();
  info.speed = p.speed;
  info.loop = p.clip && p.clip->loop();
  return info;
}
}  // namespace

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (!rt_ || layer < 0 || layer >= layerCount()) return {};
  return InfoOf(controller_->layers()[layer], rt_->layers[layer].cur);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (!rt_ || layer < 0 || layer >= layerCount() || !rt_->layers[layer].fading) return {};
  return InfoOf(controller_->layers()[layer], rt_->layers[layer].next);
}

bool Animator::IsInTransition(int layer) const {
  return rt_ && layer >= 0 && layer < layerCount() && rt_->layers[layer].fading;
}

void Animator::Rebind() {
  // Needed after children are added, renamed or moved, because found and missing paths are both
  // cached. The next Step resolves them again.
  if (rt_) rt_->bindings.Clear();
}

namespace {

bool ConditionHolds(const Animator::Runtime& rt, const AnimatorCondition& c) {
  // An undeclared parameter reads as 0 here, so IfNot holds for it and If does not.
  float v = ReadParam(&rt, c.parameter);
  switch (c.mode) {
    case AnimatorCondition::Mode::If: return v != 0;
    case AnimatorCondition::Mode::IfNot: return v == 0;
    case AnimatorCondition::Mode::Greater: return v > c.threshold;
    case AnimatorCondition::Mode::Less: return v < c.threshold;
    case AnimatorCondition::Mode::Equals: return v == c.threshold;
    case AnimatorCondition::Mode::NotEqual: return v != c.threshold;
  }
  return false;
}

// The first transition that may fire now: transitions from any state first, then the current one's.
const AnimatorTransition* PickTransition(const AnimatorController::Layer& l, const LayerPlayback& lp,
                                         const Animator::Runtime& rt) {
  // The conditional yields a temporary copy, which the reference keeps alive until the function
  // returns.
  const std::string& curName = lp.cur.state >= 0 ? l.states[lp.cur.state].name : std::string();
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& t : l.transitions) {
      bool any = t.from == "*";
      // Pass 0 takes only "*" entries and pass 1 only those leaving the current state; within a
      // pass, the order of adding decides.
      if ((pass == 0) != any || (!any && t.from != curName)) continue;
      // Keeps a "*" transition whose condition stays true from restarting its own target on every
      // step.
      if (!t.canTransitionToSelf && t.to == curName) continue;
      // normalized() keeps growing over loops, so an exit time of 0.75 is met from the first pass
      // onwards and stays met.
      if (t.hasExitTime && lp.cur.normalized() < t.exitTime) continue;
      if (!t.hasExitTime && t.conditions.empty()) continue;  // it would fire every frame
      if (std::all_of(t.conditions.begin(), t.conditions.end(), [&](const auto& c) { return ConditionHolds(rt, c); }))
        return &t;
    }
  return nullptr;
}

}  // namespace

void Animator::Step(float seconds) {
  if (!rt_ || !controller_) return;
  float dt = seconds * speed;
  GameObject& go = gameObject();
  // The handler is copied, so one that assigns onEvent while running does not destroy the function
  // being executed.
  auto cb = onEvent;
  EventSink sink = [&go, cb](const AnimationEvent& e) { Dispatch(go, cb, e); };
  Runtime& rt = *rt_;
  for (size_t i = 0; i < rt.layers.size(); ++i) {
    const auto& l = controller_->layers()[i];
    LayerPlayback& lp = rt.layers[i];
    bool a, b;
    lp.Advance(dt, sink, &a, &b);
    // A running fade blocks new transitions. On the step that completes it the flag is already
    // clear, and the new current state is examined straight away.
    if (lp.fading) continue;
    if (const AnimatorTransition* t = PickTransition(l, lp, rt)) {
      // A trigger is used up by the transition it allowed. Layers share the parameters and run in
      // order, so a higher layer no longer sees it in this step.
      for (const auto& c : t->conditions)
        if (auto it = rt.params.find(c.parameter); it != rt.params.end() && it->second.type == AnimatorParameterType::Trigger)
          it->second.value = 0;
      int s = FindState(l, t->to);
      if (s >= 0) lp.StartFade(MakePlaying(l, s, 0), t->duration);
    }
  }
  // Pose: each layer over the ones below it, by its weight (the base layer always counts fully).
  Transform& root = transform();
  // Sampling waits until all layers have advanced, so an event handler that changes a layer's
  // state or weight is already reflected in this step's pose.
  rt.result.Reset(rt.bindings.list);
  for (size_t i = 0; i < rt.layers.size(); ++i) {
    rt.layers[i].Sample(root, rt.bindings, rt.scratch, rt.layerPose);
    // Example: base value 2, next layer 6 at weight 0.5, result 4.
    BlendOver(rt.result, rt.layerPose, i == 0 ? 1.0f : rt.layers[i].weight, rt.bindings.list);
  }
  WritePose(rt.result, rt.bindings);
}

void Animator::Update() { Step(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// ---------------------------------------------------------------------------------------------
// ClipPlayer

struct ClipPlayer::Runtime {
  struct State {
    std::string name;
    AnimationClipPtr clip;
    float speed = 1;
  };
  std::vector<State> states;
  LayerPlayback layer;
  // Each callback belongs to the clip in the matching slot of layer and has to move whenever that
  // clip moves.
  std::function<void()> curEnd, nextEnd;
  Bindings bindings;
  Pose pose, scratch;
  // True at first, so the first Play starts at full strength even when a fade is requested.
  bool stopped = true;

  int Find(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].name == n) return static_cast<int>(i);
    return -1;
  }
};

ClipPlayer::ClipPlayer() : rt_(std::make_unique<Runtime>()) {}
ClipPlayer::~ClipPlayer() = default;

void ClipPlayer::AddClip(AnimationClipPtr clip, std::string name) {
  if (!clip) return;
  if (name.empty()) name = clip->name();
  int i = rt_->Find(name);
  // Replacing a clip keeps its index and speed. Entries are not removed, so indices held in
  // Playing stay valid; a clip already playing goes on with its old data until the next Play.
  if (i >= 0) rt_->states[i].clip = std::move(clip);
  else rt_->states.push_back({std::move(name), std::move(clip), 1});
}

bool ClipPlayer::HasClip(std::string_view n) const { return rt_->Find(n) >= 0; }
void ClipPlayer::SetSpeed(std::string_view n, float s) {
  if (int i = rt_->Find(n); i >= 0) rt_->states[i].speed = s;
  // The current clip carries its own copy of the speed, which is why it is updated as well.
  if (rt_->layer.cur.state >= 0 && rt_->states[rt_->layer.cur.state].name == n) rt_->layer.cur.speed = s;
}
float ClipPlayer::GetSpeed(std::string_view n) const {
  int i = rt_->Find(n);
  return i >= 0 ? rt_->states[i].speed : 0;
}

bool ClipPlayer::Play(std::string_view name, float fade, std::function<void()> onEnd) {
  int i = rt_->Find(name);
  if (i < 0) return false;
  Playing p;
  p.state = i;
  p.clip = rt_->states[i].clip;
  p.speed = rt_->states[i].speed;
  // Stop leaves cur in place, so the stopped flag must be tested too, or the new clip would fade
  // from one that has been stopped.
  bool fadeIn = fade > 0 && !rt_->stopped && rt_->layer.cur.state >= 0;
  rt_->curEnd = nullptr;  // whatever played before is replaced and will not report its end
  if (fadeIn) {
    // This has to precede StartFade, which overwrites next.
    if (rt_->layer.fading) rt_->layer.cur = std::move(rt_->layer.next);  // fade from the newest clip
    rt_->layer.StartFade(std::move(p), fade);
    rt_->nextEnd = std::move(onEnd);
  } else {
    rt_->layer.cur = std::move(p);
    rt_->layer.fading = false;
    rt_->curEnd = std::move(onEnd);
    rt_->nextEnd = nullptr;
  }
  rt_->stopped = false;
  return true;
}

// Transforms keep the last pose written, and neither end callback is called.
void ClipPlayer::Stop() {
  rt_->stopped = true;
  rt_->layer.fading = false;
  rt_->curEnd = rt_->nextEnd = nullptr;
}

bool ClipPlayer::isPlaying() const {
  if (rt_->stopped || rt_->layer.cur.state < 0) return false;
  // During a fade the incoming clip is the one callers asked for, so it answers here and in the
  // two getters below.
  const Playing& p = rt_->layer.fading ? rt_->layer.next : rt_->layer.cur;
  return (p.clip && p.clip->loop()) || p.time < p.length();
}

bool ClipPlayer::IsPlaying(std::string_view n) const { return isPlaying() && currentClip() == n; }

const std::string& ClipPlayer::currentClip() const {
  // Static, so that the returned reference outlives the call. A name taken from states can be
  // moved by a later AddClip, so copy it if it has to last.
  static const std::string kNone;
  if (rt_->stopped) return kNone;
  const Playing& p = rt_->layer.fading ? rt_->layer.next : rt_->layer.cur;
  return p.state >= 0 ? rt_->states[p.state].name : kNone;
}

float ClipPlayer::normalizedTime() const {
  const Playing& p = rt_->layer.fading ? rt_->layer.next : rt_->layer.cur;
  return p.normalized();
}

void ClipPlayer::Step(float seconds) {
  Runtime& rt = *rt_;
  if (rt.stopped || rt.layer.cur.state < 0) return;
  GameObject& go = gameObject();
  auto cb = onEvent;
  EventSink sink = [&go, cb](const AnimationEvent& e) { Dispatch(go, cb, e); };
  // Read before Advance, which may move next into cur and reset it.
  int curState = rt.layer.cur.state, nextState = rt.layer.next.state;
  bool wasFading = rt.layer.fading;
  bool curEnded, nextEnded;
  rt.layer.Advance(seconds, sink, &curEnded, &nextEnded);
  if (wasFading && !rt.layer.fading) {  // the fade finished: the new clip is the current one
    rt.curEnd = std::move(rt.nextEnd);
    rt.nextEnd = nullptr;
  }
  rt.layer.Sample(transform(), rt.bindings, rt.scratch, rt.pose);
  WritePose(rt.pose, rt.bindings);
  // End calls last: they commonly start the next clip.
  auto report = [&](bool ended, int state, std::function<void()> end) {
    if (!ended || state < 0) return;
    // The clip's own callback goes first, then onClipEnd. The index is looked up again afterwards,
    // so clips added by the callback do no harm.
    if (end) end();
    if (onClipEnd) onClipEnd(rt.states[state].name);
  };
  if (wasFading) {
    // While a fade runs only the incoming clip reports its end; Play already dropped the other
    // callback. If the fade finished in this step, the callback has moved to curEnd.
    std::function<void()> end = rt.layer.fading ? rt.nextEnd : rt.curEnd;
    if (nextEnded) {
      // Cleared before the call, so it runs once and a Play inside it can install a new callback
      // without losing it.
      if (rt.layer.fading) rt.nextEnd = nullptr;
      else rt.curEnd = nullptr;
    }
    report(nextEnded, nextState, nextEnded ? end : nullptr);
  } else {
    std::function<void()> end = curEnded ? std::move(rt.curEnd) : nullptr;
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    if (curEnded) rt.curEnd = nullptr;
    report(curEnded, curState, std::move(end));
  }
}

void ClipPlayer::Update() { Step(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

}  // namespace engine
