// Eases, tweens, sequences and the tween clock; also AnimationCurve and PerlinNoise.
#include <algorithm>
#include <cmath>

#include "engine/anim/anim.h"
#include "engine/core/time.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Eases (Penner's equations)

namespace {

constexpr float kBackOvershoot = 1.70158f;
constexpr float kPi = Mathf::PI;

// Four parabolas that meet at 1. The first reaches 1 at t = 1/2.75; the later ones dip to 0.75,
// 0.9375 and 0.984375 and come back to 1 each time.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The first half plays the curve at double speed and half height, the second half mirrors it.
// InQuad at 0.75 gives 1 - 0.25 / 2 = 0.875.
float InOut(float (*in)(float), float t) { return t < 0.5f ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2; }
float Out(float (*in)(float), float t) { return 1 - in(1 - t); }

float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float InQuad(float t) { return t * t; }
float InCubic(float t) { return t * t * t; }
float InQuart(float t) { return t * t * t * t; }
float InQuint(float t) { return t * t * t * t * t; }
// The formula alone would give about 0.001 at t = 0, so the start is set to exactly 0.
float InExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10); }
// Guards the square root against a slightly negative argument.
float InCirc(float t) { return 1 - std::sqrt(std::max(0.0f, 1 - t * t)); }
// Dips below zero before rising: at t = 0.4 the result is about -0.1. Setters therefore receive
// values outside the range between start and end.
float InBack(float t) { return (kBackOvershoot + 1) * t * t * t - kBackOvershoot * t * t; }
float InElastic(float t) {
  // Pins both ends, since the formula is about -0.0005 at t = 0.
  if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
  return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
}
float InBounce(float t) { return 1 - OutBounce(1 - t); }

}  // namespace

float EvaluateEase(Ease e, float t) {
  t = Mathf::Clamp01(t);
  using F = float (*)(float);
  static const F kIns[] = {InSine, InQuad, InCubic, InQuart, InQuint, InExpo, InCirc, InBack, InElastic, InBounce};
  if (e == Ease::Linear) return t;
  // The table order has to follow the enum, with Linear as 0. A value of 5 gives i = 4, so 4 / 3
  // picks InQuad and 4 % 3 = 1 picks its Out form.
  int i = static_cast<int>(e) - 1;  // families of three: In, Out, InOut
  F in = kIns[i / 3];
  switch (i % 3) {
    case 0: return in(t);
    case 1: return Out(in, t);
    default: return InOut(in, t);
  }
}

// ---------------------------------------------------------------------------------------------
// Tween state

struct TweenCore {
  float duration = 0, delay = 0;
  // Negative means endless; SetLoops otherwise stores at least 1, which Goto relies on when it
  // caps the loop index.
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  std::function<float(float)> customEase;
  bool unscaled = false;
  // Only compared as an address by Tweens::Kill and IsTweening, not dereferenced.
  const void* target = nullptr;
  std::shared_ptr<LifeToken> life;
  // capture reads the start value when the tween starts, not when it is created.
  std::function<void()> onStart, onUpdate, onComplete, onKill, capture;
  std::function<void(float)> apply;
  // nested marks a tween owned by a sequence. It is off the active list and driven by its parent,
  // and Tween::Kill leaves it alone.
  bool started = false, completed = false, killed = false, paused = false, nested = false;
  float elapsed = 0;  // including the delay

  // Sequences
  bool isSequence = false;
  // Holds either a tween or a callback; SequenceGoto tells them apart by whether the callback is
  // set.
  struct Item {
    float at;
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
  };
  std::vector<Item> items;
  // lastPos starts at -1 so that a callback placed at 0 still counts as newly passed.
  float lastAppendAt = 0, seqLength = 0, lastPos = -1;
  int lastLoop = 0;

  // Killing and completing only set flags; the core may stay on the active list until the next
  // clean-up, so queries have to go through this test.
  bool alive() const { return !killed && !completed && (!life || life->alive); }
  float total() const { return loops < 0 ? INFINITY : length() * static_cast<float>(loops); }
  float length() const { return isSequence ? seqLength : duration; }
  float span() const { return delay + (loops < 0 ? length() : total()); }  // time taken in a sequence
};

namespace {

std::vector<std::shared_ptr<TweenCore>>& Active() {
  static std::vector<std::shared_ptr<TweenCore>> list;
  return list;
}

void Goto(TweenCore& c, float pos);

void Start(TweenCore& c) {
  // Set first because Goto applies nothing to a tween that has not started. The start value is
  // captured before onStart, so changes made by that callback do not alter it.
  c.started = true;
  if (c.capture) c.capture();
  if (c.onStart) c.onStart();
}

// Runs a nested tween at `t` seconds of its parent's local time (delay included).
void RunChild(TweenCore& c, float t) {
  // Checked for each child, since its object may be gone while the sequence lives on.
  if (!c.life || c.life->alive) {
    if (t < c.delay) return;
    if (!c.started) Start(c);
    float pos = t - c.delay;
    Goto(c, pos);
    if (c.onUpdate) c.onUpdate();
    // The flag limits onComplete to one call per run. A finished child is still placed at its end
    // value on later steps, so of two children driving the same value, the later in order wins.
    if (!c.completed && pos >= c.total()) {
      c.completed = true;
      if (c.onComplete) c.onComplete();
    }
  }
}

void RewindSequence(TweenCore& s) {
  // Reverse order matters when several children drive one value: the earliest is applied last, so
  // its start value is the one left. `started` stays set, so start values are not captured again.
  for (auto it = s.items.rbegin(); it != s.items.rend(); ++it) {
    if (!it->tween || !it->tween->started) continue;
    Goto(*it->tween, 0);
    it->tween->completed = false;
    it->tween->lastPos = -1;
  }
  s.lastPos = -1;
}

void SequenceGoto(TweenCore& s, float local, int loop) {
  if (loop != s.lastLoop) {
    // A restart has to undo the previous loop first. A yoyo loop runs local time back and forth
    // instead, so the children follow it without a rewind.
    if (s.loopType == LoopType::Restart) RewindSequence(s);
    s.lastLoop = loop;
  }
  for (auto& item : s.items) {
    if (item.callback) {
      // Fires when local time moves forward across the callback, with its own time included; while
      // time runs backwards the test cannot hold.
      if (s.lastPos < item.at && item.at <= local) item.callback();
      continue;
    }
    float childLocal = local - item.at;
    // Children not yet reached are left alone, so their start value is not read early. One already
    // started is still run when time falls back before it, with its time held at 0.
    if (childLocal < 0 && !item.tween->started) continue;
    RunChild(*item.tween, std::max(0.0f, childLocal));
  }
  s.lastPos = local;
}

float Eased(const TweenCore& c, float t) { return c.customEase ? c.customEase(t) : EvaluateEase(c.ease, t); }

// Puts a tween at `pos` seconds after its delay.
void Goto(TweenCore& c, float pos) {
  float len = c.length();
  float total = c.total();
  int loop;
  float t;
  // A zero-length tween goes straight to its end value, which also avoids dividing by zero below.
  if (len <= 0) {
    loop = std::max(0, c.loops - 1);
    t = 1;
  } else {
    float p = std::min(std::max(pos, 0.0f), total);
    loop = static_cast<int>(std::floor(p / len));
    // At the very end the division gives one loop too many. Length 2, three loops, pos 6: floor
    // gives 3, the cap makes it 2, and t is (6 - 4) / 2 = 1 instead of the start of a fourth loop.
    if (c.loops >= 0) loop = std::min(loop, c.loops - 1);
    t = Mathf::Clamp01((p - static_cast<float>(loop) * len) / len);
  }
  // Odd loops run backwards: length 2 and pos 2.5 give loop 1 and t = 0.25, which turns into 0.75.
  // With two loops the tween therefore ends at its start value.
  if (c.loopType == LoopType::Yoyo && loop % 2 == 1) t = 1 - t;
  // A sequence receives plain local time; easing is applied by each child to itself.
  if (c.isSequence) SequenceGoto(c, t * len, loop);
  else if (c.apply && c.started) c.apply(Eased(c, t));
}

void Finish(TweenCore& c, bool complete) {
  if (complete && !c.completed && !c.killed) {
    // Completing a tween during its delay still needs the captured start value, as apply ignores
    // tweens that have not started.
    if (!c.started) Start(c);
    // An endless tween has no end to go to, so its value stays where it is.
    if (c.loops >= 0) Goto(c, c.total());
    // Set before the callback, so a Complete call made inside it does not run the completion
    // again.
    c.completed = true;
    if (c.onComplete) c.onComplete();
  }
  // onKill runs once for each tween, after a completion as well as after a plain kill.
  if (!c.killed) {
    c.killed = true;
    if (c.onKill) c.onKill();
  }
}

std::shared_ptr<TweenCore> NewCore(float duration) {
  auto c = std::make_shared<TweenCore>();
  c->duration = std::max(0.0f, duration);
  // Registration happens at creation, so a tween runs without a Play call. The list shares
  // ownership, so it also goes on after the caller drops its handle.
  Active().push_back(c);
  return c;
}

template <class T, class Lerp>
std::shared_ptr<TweenCore> ValueCore(std::function<T()> get, std::function<void(T)> set, T end, float duration, Lerp lerp) {
  auto c = NewCore(duration);
  // Shared by the two lambdas: capture writes it at the start and apply reads it on every step.
  // The end value is fixed at creation.
  auto from = std::make_shared<T>();
  c->capture = [get, from] { if (get) *from = get(); };
  c->apply = [set, from, end, lerp](float e) { if (set) set(lerp(*from, end, e)); };
  return c;
}

Vector3 LerpV3(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

std::shared_ptr<TweenCore> TransformCore(Transform& t, std::shared_ptr<TweenCore> c) {
  c->target = &t;
  // The getters and setters hold a bare Transform pointer. The life token is what stops them from
  // being called once the object is destroyed, so tweens on a transform have to pass through here.
  c->life = t.gameObject().life();
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tween

Tween Tween::To(std::function<float()> g, std::function<void(float)> s, float end, float d) {
  return Tween(ValueCore<float>(std::move(g), std::move(s), end, d, [](float a, float b, float t) { return a + (b - a) * t; }));
}
Tween Tween::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float d) {
  return Tween(ValueCore<Vector2>(std::move(g), std::move(s), end, d, [](Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }));
}
Tween Tween::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float d) {
  return Tween(ValueCore<Vector3>(std::move(g), std::move(s), end, d, LerpV3));
}
Tween Tween::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
  return Tween(ValueCore<Color>(std::move(g), std::move(s), end, d, [](Color a, Color b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
  }));
}

Tween Tween::Move(Transform& t, Vector3 end, float d) {
  Transform* p = &t;
  return Tween(TransformCore(t, ValueCore<Vector3>([p] { return p->position(); }, [p](Vector3 v) { p->SetPosition(v); }, end, d, LerpV3)));
}
Tween Tween::LocalMove(Transform& t, Vector3 end, float d) {
  Transform* p = &t;
  return Tween(TransformCore(t, ValueCore<Vector3>([p] { return p->localPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, end, d, LerpV3)));
}
Tween Tween::Scale(Transform& t, Vector3 end, float d) {
  Transform* p = &t;
  return Tween(TransformCore(t, ValueCore<Vector3>([p] { return p->localScale(); }, [p](Vector3 v) { p->SetLocalScale(v); }, end, d, LerpV3)));
}

namespace {
std::shared_ptr<TweenCore> RotateCore(Transform& t, Vector3 endEuler, float d, bool local) {
  Transform* p = &t;
  // Euler angles become one quaternion and slerp takes the shorter arc, so a turn of 270 degrees
  // goes 90 the other way and a full turn does not move at all.
  Quaternion end = Quat::Euler(endEuler);
  auto slerp = [](Quaternion a, Quaternion b, float e) { return glm::slerp(a, b, e); };
  if (local)
    return TransformCore(t, ValueCore<Quaternion>([p] { return p->localRotation(); }, [p](Quaternion q) { p->SetLocalRotation(q); }, end, d, slerp));
  return TransformCore(t, ValueCore<Quaternion>([p] { return p->rotation(); }, [p](Quaternion q) { p->SetRotation(q); }, end, d, slerp));
}
}  // namespace

Tween Tween::Rotate(Transform& t, Vector3 e, float d) { return Tween(RotateCore(t, e, d, false)); }
Tween Tween::LocalRotate(Transform& t, Vector3 e, float d) { return Tween(RotateCore(t, e, d, true)); }
Tween Tween::Delay(float s) { return Tween(NewCore(s)); }

// The custom function takes precedence in Eased, so it has to be cleared for the enum to take
// effect.
Tween& Tween::SetEase(Ease e) { if (core_) { core_->ease = e; core_->customEase = nullptr; } return *this; }
Tween& Tween::SetEase(std::function<float(float)> f) { if (core_) core_->customEase = std::move(f); return *this; }
Tween& Tween::SetDelay(float s) { if (core_) core_->delay = std::max(0.0f, s); return *this; }
Tween& Tween::SetLoops(int loops, LoopType type) {
  // Negative counts are stored as -1, and 0 becomes a single run.
  if (core_) { core_->loops = loops < 0 ? -1 : std::max(1, loops); core_->loopType = type; }
  return *this;
}
Tween& Tween::SetUpdate(bool unscaled) { if (core_) core_->unscaled = unscaled; return *this; }
Tween& Tween::SetTarget(const void* t) { if (core_) core_->target = t; return *this; }
Tween& Tween::SetLink(const Object& o) {
  // Ties the tween to the object's life. A target that is already set is kept, so Tweens::Kill
  // still finds the tween by it.
  if (core_) { core_->life = o.life(); if (!core_->target) core_->target = &o; }
  return *this;
}
Tween& Tween::OnStart(std::function<void()> f) { if (core_) core_->onStart = std::move(f); return *this; }
Tween& Tween::OnUpdate(std::function<void()> f) { if (core_) core_->onUpdate = std::move(f); return *this; }
Tween& Tween::OnComplete(std::function<void()> f) { if (core_) core_->onComplete = std::move(f); return *this; }
Tween& Tween::OnKill(std::function<void()> f) { if (core_) core_->onKill = std::move(f); return *this; }

// A nested tween is ignored, because its sequence decides when it runs.
void Tween::Kill(bool complete) { if (core_ && !core_->nested) Finish(*core_, complete); }
void Tween::Complete() { Kill(true); }
void Tween::Pause() { if (core_) core_->paused = true; }
void Tween::Play() { if (core_) core_->paused = false; }
bool Tween::IsActive() const { return core_ && core_->alive(); }
// False during the delay, since a tween counts as started only after it.
bool Tween::IsPlaying() const { return IsActive() && !core_->paused && core_->started; }
float Tween::Elapsed() const { return core_ ? std::max(0.0f, core_->elapsed - core_->delay) : 0; }
float Tween::Duration(bool includeLoops) const {
  if (!core_) return 0;
  // Infinite for an endless tween when loops are included.
  return includeLoops ? core_->total() : core_->length();
}

// ---------------------------------------------------------------------------------------------
// Sequence

Sequence Sequence::Create() {
  // Its length comes from what is inserted. An empty sequence has length 0 and completes on the
  // first Update that runs it, so fill it right after creating it.
  auto c = NewCore(0);
  c->isSequence = true;
  c->ease = Ease::Linear;
  return Sequence(c);
}

Sequence& Sequence::Insert(float at, const Tween& t) {
  // Refuses an empty handle, the sequence itself and a tween that already has a parent; a child
  // must have one driver.
  if (!core_ || !t.core_ || t.core_ == core_ || t.core_->nested) return *this;
  auto child = t.core_;
  child->nested = true;
  if (child->loops < 0) child->loops = 1;  // a sequence needs an end
  // Taken off the clock's list, or it would be advanced both there and by the sequence. The item
  // now keeps it alive.
  std::erase(Active(), child);
  at = std::max(0.0f, at);
  core_->items.push_back({at, child, nullptr});
  std::stable_sort(core_->items.begin(), core_->items.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  // The child's delay, duration and loops are read once at this point, so set them before
  // inserting. At 1, with delay 0.5 and duration 2, the sequence reaches at least 3.5.
  core_->seqLength = std::max(core_->seqLength, at + child->span());
  return *this;
}

Sequence& Sequence::Append(const Tween& t) {
  if (!core_) return *this;
  // Taken before Insert lengthens the sequence. Join reuses it: after appending 2 seconds and then
  // 1 second, a joined tween starts at 2, beside the second.
  float at = core_->seqLength;
  Insert(at, t);
  core_->lastAppendAt = at;
  return *this;
}

Sequence& Sequence::Join(const Tween& t) { return Insert(core_ ? core_->lastAppendAt : 0, t); }

Sequence& Sequence::AppendInterval(float s) {
  // lastAppendAt stays as it was, so a Join after an interval still lines up with the last
  // appended tween.
  if (core_) core_->seqLength += std::max(0.0f, s);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) { return InsertCallback(core_ ? core_->seqLength : 0, std::move(fn)); }

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  if (!core_) return *this;
  core_->items.push_back({std::max(0.0f, at), nullptr, std::move(fn)});
  // Stable, so items at the same time run in the order they were inserted.
  std::stable_sort(core_->items.begin(), core_->items.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  core_->seqLength = std::max(core_->seqLength, at);
  return *this;
}

// ---------------------------------------------------------------------------------------------
// The clock

void Tweens::Update(float dt, float unscaledDt) {
  // The copies keep every core alive during the loop, whatever callbacks do to the list. Tweens
  // created by a callback are first advanced by the next Update.
  auto snapshot = Active();  // callbacks may start or kill tweens
  for (auto& c : snapshot) {
    // Both can change during this loop, when an earlier callback kills the tween or puts it into a
    // sequence.
    if (c->nested || c->killed) continue;
    if (c->life && !c->life->alive) {
      // Comes before the paused test, so a paused tween is dropped too when its object dies.
      // onKill runs, onComplete does not.
      Finish(*c, false);
      continue;
    }
    if (c->paused || c->completed) continue;
    c->elapsed += c->unscaled ? unscaledDt : dt;
    if (c->elapsed < c->delay) continue;
    if (!c->started) Start(*c);
    // Time beyond the delay is carried over: elapsed 1.1 with a delay of 1 starts at 0.1.
    float pos = c->elapsed - c->delay;
    Goto(*c, pos);
    if (c->onUpdate) c->onUpdate();
    // killed is tested again because a setter or callback may have ended the tween during this
    // step.
    if (c->loops >= 0 && pos >= c->total() && !c->killed) {
      c->completed = true;
      if (c->onComplete) c->onComplete();
      // completed is already set, so this call only marks the tween as killed and runs onKill.
      Finish(*c, false);
    }
  }
  std::erase_if(Active(), [](const auto& c) { return c->killed || c->completed; });
}

int Tweens::Kill(const void* target, bool complete) {
  int n = 0;
  auto snapshot = Active();
  // Tweens inside a sequence are not matched, even if they carry this target; only the sequence's
  // own target counts.
  for (auto& c : snapshot)
    if (!c->nested && c->target == target && c->alive()) {
      Finish(*c, complete);
      ++n;
    }
  std::erase_if(Active(), [](const auto& c) { return c->killed || c->completed; });
  return n;
}

void Tweens::KillAll(bool complete) {
  auto snapshot = Active();
  for (auto& c : snapshot)
    if (!c->nested) Finish(*c, complete);
  Active().clear();
}

bool Tweens::IsTweening(const void* target) {
  return std::any_of(Active().begin(), Active().end(), [&](const auto& c) { return c->target == target && c->alive(); });
}

int Tweens::ActiveCount() {
  return static_cast<int>(std::count_if(Active().begin(), Active().end(), [](const auto& c) { return c->alive(); }));
}

void TweenSystem::BeginFrame() { Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime()); }

// ---------------------------------------------------------------------------------------------
// AnimationCurve

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so the slope becomes 0. Matching tangents on both sides of
  // the segment turn the cubic into a straight line.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  // Flat tangents give 3s² - 2s³: a quarter of the way along, 0.156 of the change is done.
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}
AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

int AnimationCurve::AddKey(Keyframe k) {
  // A key goes after those with the same time, and the index returned is its place in sorted
  // order.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time, [](float t, const Keyframe& x) { return t < x.time; });
  return static_cast<int>(keys_.insert(it, k) - keys_.begin());
}

namespace {
float WrapTime(float t, float start, float end, CurveWrap mode) {
  float len = end - start;
  // A range without length cannot be repeated, so it clamps in every mode.
  if (len <= 0 || mode == CurveWrap::Clamp) return Mathf::Clamp(t, start, end);
  if (mode == CurveWrap::Loop) return start + Mathf::Repeat(t - start, len);
  return start + Mathf::PingPong(t - start, len);
}
}  // namespace

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1) return keys_[0].value;
  float start = keys_.front().time, end = keys_.back().time;
  // Wrapping applies only outside the range; t exactly at the end gives the last key's value even
  // when the curve loops.
  if (t < start) t = WrapTime(t, start, end, preWrapMode);
  else if (t > end) t = WrapTime(t, start, end, postWrapMode);
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  if (it == keys_.begin()) return keys_.front().value;
  if (it == keys_.end()) return keys_.back().value;
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  float dt = b.time - a.time;
  // An infinite tangent marks a step: the value of the left key holds until the next key is
  // reached.
  if (dt <= 0 || std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
  // Cubic Hermite weights. Tangents are slopes per unit of time, hence the factor dt in the sum.
  // At s = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so flat tangents give the midpoint.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// ---------------------------------------------------------------------------------------------
// Perlin noise (improved gradient noise on Ken Perlin's permutation)

namespace {
constexpr unsigned char kPerm[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,
    240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177,
    33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,
    158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25,
    63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,
    109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,
    101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218,
    246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107,
    49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205,
    93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180};

// Masking keeps any index within the table, including the sums and the + 1 neighbours below, and
// makes the noise repeat every 256 units.
int P(int i) { return kPerm[i & 255]; }
// Goes from 0 to 1 through 0.5 at the middle. Its first and second derivatives are zero at both
// ends, so no crease shows where cells meet.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits choose one of eight directions, four diagonal and four along an axis; the
// result is the dot product with the offset from the corner.
float Grad(int h, float x, float y) {
  switch (h & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
}  // namespace

float PerlinNoise(float x, float y) {
  // floor, unlike a cast, also works below zero: x = -0.25 gives cell -1, masked to 255, and a
  // fraction of 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int xi = static_cast<int>(static_cast<int64_t>(fx) & 255), yi = static_cast<int>(static_cast<int64_t>(fy) & 255);
  x -= fx;
  y -= fy;
  float u = Fade(x), v = Fade(y);
  // Each corner's hash depends only on its own lattice coordinates, so neighbouring cells agree on
  // their shared corners and the noise is continuous.
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  // Blends along x on the lower and upper edge, then along y. At whole coordinates the offset and
  // both weights are 0, so n is 0 and the function returns 0.5.
  float n = Mathf::LerpUnclamped(Mathf::LerpUnclamped(Grad(aa, x, y), Grad(ba, x - 1, y), u),
                                 Mathf::LerpUnclamped(Grad(ab, x, y - 1), Grad(bb, x - 1, y - 1), u), v);
  return 0.5f + 0.5f * n;  // n lies within about [-1, 1]
}

}  // namespace engine
