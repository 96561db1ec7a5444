/*
 * Implements the vector, quaternion and scalar helpers as functions of their arguments alone,
 * except that SmoothDamp also updates the caller's velocity. Degrees become radians only around
 * the glm and trigonometric calls. The angle helpers build on Repeat and DeltaAngle to find the
 * short way round.
 */
#include "engine/core/math.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

Color Color::Lerp(const Color& x, const Color& y, float t) {
  t = Mathf::Clamp01(t);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

namespace Vec3 {
float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
float Magnitude(const Vector3& v) { return glm::length(v); }
float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
Vector3 Normalized(const Vector3& v) {
  float m = glm::length(v);
  return m > 1e-5f ? v / m : Vector3(0);
}
Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
  float sq = SqrMagnitude(v);
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  Vector3 d = target - current;
  float dist = glm::length(d);
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) {
  float sq = glm::dot(n, n);
  if (sq < 1e-12f) return v;
  // Dividing by the squared length lets n have any length: v (1, 1, 0) with n (0, 2, 0) gives 2 /
  // 4, so (0, 1, 0) is removed and (1, 0, 0) stays.
  return v - n * (glm::dot(v, n) / sq);
}
float Angle(const Vector3& from, const Vector3& to) {
  float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos returns NaN.
  float c = Mathf::Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * Mathf::Rad2Deg;
}
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  float a = Angle(from, to);
  // About the up axis, forward to right gives +90 and right to forward gives -90.
  return glm::dot(axis, glm::cross(from, to)) < 0 ? -a : a;
}
}  // namespace Vec3

namespace Quat {
Quaternion AngleAxis(float degrees, const Vector3& axis) {
  return glm::angleAxis(degrees * Mathf::Deg2Rad, Vec3::Normalized(axis));
}
Quaternion Euler(float x, float y, float z) {
  return AngleAxis(y, Vec3::up) * AngleAxis(x, Vec3::right) * AngleAxis(z, Vec3::forward);
}
Quaternion Euler(const Vector3& d) { return Euler(d.x, d.y, d.z); }

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to stay in
  // range.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vector3 EulerAngles(const Quaternion& qIn) {
  // Inverse of Y * X * Z: read the rotation matrix.
  glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // m[col][row]
  float sx = -m[2][1];
  sx = Mathf::Clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // With x near 90 or -90 degrees, the Y and Z turns share one axis and can't be told apart. The
  // whole turn then goes into y: Euler(90, 30, 10) reads back as (90, 20, 0).
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(x * Mathf::Rad2Deg), Wrap360(y * Mathf::Rad2Deg), Wrap360(z * Mathf::Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Vec3::Normalized(forward);
  if (Vec3::SqrMagnitude(f) < 1e-12f) return identity;
  Vector3 r = glm::cross(up, f);
  if (Vec3::SqrMagnitude(r) < 1e-12f) {
    // Looking straight along up: pick any right vector.
    r = glm::cross(Vector3(0, 0, 1), f);
    if (Vec3::SqrMagnitude(r) < 1e-12f) r = glm::cross(Vector3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  // f and r are perpendicular unit vectors, so u has unit length too; the given up only decides
  // the roll.
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::slerp(a, b, Mathf::Clamp01(t));
}
float Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, so the sign is dropped. The dot product is the cosine of half
  // the angle, hence the doubling below; angles under about 0.16 degrees are reported as 0.
  float d = std::fabs(glm::dot(a, b));
  d = std::min(d, 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  // Avoids a division by zero and snaps to the target for angles that Angle reports as 0.
  if (angle == 0.0f) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}
Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
}  // namespace Quat

namespace Mathf {
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float MoveTowards(float c, float t, float d) {
  if (std::fabs(t - c) <= d) return t;
  return c + Sign(t - c) * d;
}
// floor makes negative input wrap upwards: Repeat(-30, 360) is -30 + 360 = 330. The clamp catches
// rounding past either end.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // From 350 to 10 Repeat gives 20; from 10 to 350 it gives 340, which becomes -20, the short way.
  if (d > 180.0f) d -= 360.0f;
  return d;
}
float MoveTowardsAngle(float c, float t, float d) {
  float delta = DeltaAngle(c, t);
  if (-d < delta && delta < d) return t;
  // The goal is c + delta rather than t, so the step goes the short way and the result isn't
  // wrapped: from 350 towards 10 by 15 gives 365.
  return MoveTowards(c, c + delta, d);
}
float LerpAngle(float a, float b, float t) {
  float d = Repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return a + d * Clamp01(t);
}
float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x), the decay of a critically damped spring over dt.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance limits the speed. target is then moved to match the shortened distance,
  // while original keeps the real goal for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when out has passed the real goal; it is then held there instead of swinging beyond.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = (out - original) / dt;
  }
  return out;
}
bool Approximately(float a, float b) {
  // The tolerance scales with the larger value, so it almost vanishes around zero: 0 and 1e-7
  // don't count as equal.
  return std::fabs(b - a) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
float Round(float v) { return std::nearbyint(v); }  // default FE_TONEAREST: half to even
int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace Mathf

}  // namespace engine
