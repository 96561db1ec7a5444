/*
 * Rays cast around the soldier find walls, and a usable spot in front of one becomes a cover
 * candidate. UpdateCoverSystem gates the scan; hits pass through validation and thinning into
 * NearbyCovers, which FindBestCover scores afresh against a threat. The time and position of the
 * last scan decide when the next is due. Initialize must run first, because it supplies the
 * transform that positions are read from and the mask that the casts use.
 */
#include "ai/soldier/ai_cover_system.h"

#include <algorithm>

#include "ai/soldier/ai_combat_movement.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"

using engine::Vector3;

namespace {
constexpr float kWallOffset = 1.5f;
constexpr float kSpacingSqr = 9;  // candidates closer than 3 m to a kept one are dropped
constexpr float kProbeRadius = 0.5f;
constexpr float kNearBand = 2, kFarBand = 10;
constexpr float kPathBar = 50;
constexpr float kPathPoints = 10;
constexpr float kSideAngle = 30;
constexpr float kSidePoints = 20;
}  // namespace

Vector3 AICoverSystem::Position() const { return aiTransform ? aiTransform->position() : Vector3(0); }

void AICoverSystem::Initialize(engine::Transform& transform, int obstacles) {
  aiTransform = &transform;
  obstacleMask = obstacles;
  // Counting from now holds back the first scan until more than 3 s pass or the soldier moves over
  // 5 m.
  lastCoverScanTime = engine::Time::time();
  lastScanPosition = Position();
  candidates_.reserve(COVER_SCAN_RAYS);
}

void AICoverSystem::Reset() {
  NearbyCovers.reset();
  IsUsingCover = false;
  PreferredCoverPosition = Vector3(0);
  lastCoverScanTime = engine::Time::time();
  lastScanPosition = Position();
}

void AICoverSystem::UpdateCoverSystem() {
  const float now = engine::Time::time();
  const Vector3 p = Position();
  if (now - lastCoverScanTime <= COVER_SCAN_INTERVAL && glm::length(p - lastScanPosition) <= kRescanDistance) return;
  ScanForNearbyCovers();
  lastCoverScanTime = now;
  lastScanPosition = p;
}

void AICoverSystem::ScanForNearbyCovers() {
  const Vector3 origin = Position() + engine::Vec3::up * kEyeHeight;
  candidates_.clear();
  for (int i = 0; i < COVER_SCAN_RAYS; ++i) {
    // Angles follow the world axes, not the soldier's facing: ray 0 points along +z and ray 2, at
    // 90 degrees, along +x.
    const float a = static_cast<float>(i) * (360.0f / COVER_SCAN_RAYS) * engine::Mathf::Deg2Rad;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(origin, {std::sin(a), 0, std::cos(a)}, hit, COVER_SCAN_RANGE, obstacleMask)) continue;
    const Vector3 candidate = hit.point + hit.normal * kWallOffset;
    // The kept point is the raised candidate, not its mesh point: on level ground it stands 1.7 m
    // above the floor, just within the 2 m reach of the mesh lookup.
    if (IsValidCoverPosition(candidate)) candidates_.push_back(candidate);
  }
  if (!NearbyCovers) NearbyCovers.emplace().reserve(COVER_SCAN_RAYS);
  OptimizeCoverPositions(candidates_, *NearbyCovers);
}

bool AICoverSystem::IsValidCoverPosition(const Vector3& position) const {
  Vector3 q;
  if (!SampleNavPoint(position, COVER_VALIDATION_DISTANCE, q)) return false;
  if (engine::Physics::CheckSphere(q + engine::Vec3::up * kEyeHeight, kProbeRadius, obstacleMask)) return false;
  const float d = glm::length(Position() - q);
  return d >= COVER_VALIDATION_DISTANCE && d <= COVER_SCAN_RANGE;
}

void AICoverSystem::OptimizeCoverPositions(const std::vector<Vector3>& covers, std::vector<Vector3>& out) {
  out.clear();
  for (const Vector3& c : covers) {
    if (out.size() >= static_cast<size_t>(COVER_SCAN_RAYS)) break;
    const bool spaced = std::all_of(out.begin(), out.end(),
                                    [&](const Vector3& kept) { return engine::Vec3::SqrMagnitude(c - kept) >= kSpacingSqr; });
    if (spaced) out.push_back(c);
  }
}

float AICoverSystem::EvaluateCoverQuality(const Vector3& c, const Vector3& t, const Vector3& a) {
  float score = 0;
  const float dA = glm::length(c - a);
  // Both ends of the band are excluded: 6 m earns 40, while a point past 10 m would otherwise lose
  // score.
  if (dA > kNearBand && dA < kFarBand) score += (kFarBand - dA) * DISTANCE_WEIGHT;
  const Vector3 toCover = c - t;
  const float dT = glm::length(toCover);
  if (engine::Physics::Raycast(t + engine::Vec3::up * kEyeHeight, engine::Vec3::Normalized(toCover), dT, obstacleMask))
    score += PROTECTION_WEIGHT;
  if (Vector3 n; SampleNavPoint(c, COVER_VALIDATION_DISTANCE, n)) {
    score += ACCESSIBILITY_WEIGHT;
    // The path query runs only when the score is already above 50: an unprotected cover 8 m off
    // has 20 + 20 and skips it.
    if (score > kPathBar && engine::NavMesh::CalculatePath(a, n, engine::NavMesh::AllAreas, path_) &&
        path_.status == engine::NavMeshPathStatus::PathComplete)
      score += kPathPoints;
  }
  const Vector3 u = engine::Vec3::Normalized(toCover), w = engine::Vec3::Normalized(t - a);
  // Clamping keeps acos from returning NaN when rounding pushes the dot product past 1. The angle
  // is 0 for a cover straight beyond the threat and 180 for one back towards the soldier, which
  // earns the full 20.
  const float angle = std::acos(std::clamp(glm::dot(u, w), -1.0f, 1.0f)) * engine::Mathf::Rad2Deg;
  if (angle > kSideAngle) score += angle / 180 * kSidePoints;
  return score;
}

Vector3 AICoverSystem::FindBestCover(const Vector3& threatPosition) {
  if (!HasValidCovers()) return Vector3(0);
  const Vector3 a = Position();
  float best = 0;
  Vector3 bestPoint(0);
  bool any = false;
  for (const Vector3& c : *NearbyCovers) {
    const float s = EvaluateCoverQuality(c, threatPosition, a);
    // The flag admits the first cover even at score 0; after that a tie keeps the earlier one.
    if (!any || s > best) {
      best = s;
      bestPoint = c;
      any = true;
    }
  }
  PreferredCoverPosition = bestPoint;
  return bestPoint;
}
