/*
 * Draws every value from one static Mersenne Twister, seeded from random_device until InitState
 * makes the sequence repeatable; the shape functions build on the float Range, which scales
 * value().
 */
#include "engine/core/random.h"

namespace engine {
namespace {
std::mt19937& Gen() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}
}  // namespace

std::mt19937& Random::Generator() { return Gen(); }
void Random::InitState(uint32_t seed) { Gen().seed(seed); }

float Random::value() {
  // 24 random bits over 2^24 - 1 so that 1.0 itself can come out.
  uint32_t bits = Gen()() >> 8;
  return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * value(); }

int Random::Range(int lo, int hi) {
  // An empty or reversed range draws nothing, so the generator does not advance.
  if (hi <= lo) return lo;
  std::uniform_int_distribution<int64_t> d(lo, static_cast<int64_t>(hi) - 1);
  return static_cast<int>(d(Gen()));
}

Vector3 Random::insideUnitSphere() {
  // Points outside the ball are redrawn, which keeps the density even but makes the number of
  // draws vary.
  for (;;) {
    Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    Vector3 p = insideUnitSphere();
    float m = glm::length(p);
    if (m > 1e-4f) return p / m;
  }
}

}  // namespace engine
