// Math types and helpers on glm, in the game's conventions: +Y up, +Z forward, +X right, angles
// in degrees at the API, Euler angles applied Z then X then Y. `Mathf` holds the float helpers the
// game code uses (rounding is half-to-even where noted, as the original's).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Vector3Int = glm::ivec3;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// An RGBA colour. No operator clamps, so values above 1 survive, and the arithmetic includes
// alpha: white() * 0.5f has alpha 0.5, and the sum of two opaque colours has alpha 2.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // A warm yellow, not (1, 1, 0).
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  bool operator==(const Color&) const = default;
  Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  // t is clamped to [0, 1], so the result stays between x and y.
  static Color Lerp(const Color& x, const Color& y, float t);
};

// A ray from an origin along a unit direction.
struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length
  // distance is a true length only while direction has unit length; nothing here normalises it.
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned box.
struct Bounds {
  // A default box is a single point at the origin, not an empty box, so growing it with
  // Encapsulate keeps the origin inside. To enclose a set of points, start from the first one.
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};  // half the size

  Bounds() = default;
  // Takes the full size and stores half: size 4 gives extents 2.
  Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
  static Bounds FromMinMax(const Vector3& lo, const Vector3& hi) { return Bounds((lo + hi) * 0.5f, hi - lo); }

  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  void SetMinMax(const Vector3& lo, const Vector3& hi) { center = (lo + hi) * 0.5f; extents = (hi - lo) * 0.5f; }
  // The amount is added to the full size, so each face moves by half of it: extents 1 with amount
  // 1 become 1.5, and the size goes from 2 to 3.
  void Expand(float amount) { extents += Vector3(amount * 0.5f); }
  void Encapsulate(const Vector3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    // Two opposite corners are enough, since the box is aligned to the axes.
    Encapsulate(b.min());
    Encapsulate(b.max());
  }
  bool Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    // Points on a face count as inside.
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
  bool Intersects(const Bounds& b) const {
    Vector3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
    // The boxes meet when their ranges overlap on all three axes; touching faces count.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
};

namespace Vec3 {
inline constexpr Vector3 zero{0, 0, 0};
inline constexpr Vector3 one{1, 1, 1};
inline constexpr Vector3 up{0, 1, 0};
inline constexpr Vector3 down{0, -1, 0};
inline constexpr Vector3 forward{0, 0, 1};
inline constexpr Vector3 back{0, 0, -1};
inline constexpr Vector3 right{1, 0, 0};
inline constexpr Vector3 left{-1, 0, 0};

float Distance(const Vector3& a, const Vector3& b);
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
Vector3 Normalized(const Vector3& v);  // zero for very short vectors
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
// Stops at the target; a negative maxDelta moves away from it.
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped to [0, 1]
// normal may have any length; for a near-zero one v is returned unchanged.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal);
float Angle(const Vector3& from, const Vector3& to);  // degrees, 0..180
// Negative when the cross product of the two vectors points against axis.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
}  // namespace Vec3

namespace Quat {
inline const Quaternion identity{1, 0, 0, 0};  // glm order: w, x, y, z
Quaternion Euler(float x, float y, float z);   // degrees; Z, then X, then Y
Quaternion Euler(const Vector3& degrees);
Vector3 EulerAngles(const Quaternion& q);      // degrees, each in [0, 360)
Quaternion AngleAxis(float degrees, const Vector3& axis);
// The arguments needn't be unit length or perpendicular; a near-zero forward gives identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vec3::up);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);  // degrees
Quaternion Inverse(const Quaternion& q);
}  // namespace Quat

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// Far too small to serve as a tolerance; Approximately compares floats.
inline constexpr float Epsilon = 1.401298e-45f;  // the smallest positive float
inline constexpr float Infinity = INFINITY;

// NaN fails both tests and is returned as it is.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The place of v between a and b as 0..1: InverseLerp(10, 20, 15) is 0.5. b may be below a, and
// equal ends give 0.
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
float LerpAngle(float a, float b, float t);
float DeltaAngle(float current, float target);  // shortest difference, -180..180
float Repeat(float t, float length);
float PingPong(float t, float length);
// Blends with a slow start and end: t 0.25 becomes 0.15625 before mixing.
float SmoothStep(float from, float to, float t);
// velocity is state owned by the caller: pass the same variable on each call for one moving value.
// smoothTime is raised to at least 0.0001, which keeps the division by it finite.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
bool Approximately(float a, float b);
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }  // Sign(0) is 1
float Round(float v);       // half to even
int RoundToInt(float v);    // half to even
// Rounds down for negative values too, where a plain cast goes towards zero: -0.5 gives -1.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
}  // namespace Mathf

}  // namespace engine
