// A soldier's cover points: a ring of eight rays around it, cast again when it has moved 5 m or
// 3 s have passed, gives a short list of valid points off the walls; each is scored against a
// threat (distance, protection from the threat's line of sight, reachability, side of the threat)
// and the best returned. It also holds the flag that the soldier is staying in cover. A plain
// object owned by one soldier, driven only by the soldier's calls; its list also feeds the move
// choice and the cover-check search.
//
//   cover.Initialize(transform, safeObstacleMask);
//   cover.UpdateCoverSystem();                       // each module update
//   engine::Vector3 spot = cover.FindBestCover(threat);  // zero: none
#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/nav/nav.h"

class AICoverSystem {
 public:
  static constexpr float COVER_SCAN_INTERVAL = 3;
  static constexpr float COVER_SCAN_RANGE = 15;
  static constexpr float COVER_VALIDATION_DISTANCE = 2;
  static constexpr int COVER_SCAN_RAYS = 8;
  static constexpr float DISTANCE_WEIGHT = 10;
  static constexpr float PROTECTION_WEIGHT = 50;
  static constexpr float ACCESSIBILITY_WEIGHT = 20;
  static constexpr float kEyeHeight = 1.7f;  // HalfUp
  static constexpr float kRescanDistance = 5;

  std::optional<std::vector<engine::Vector3>> NearbyCovers;  // none before the first scan
  engine::Vector3 PreferredCoverPosition{0, 0, 0};
  bool IsUsingCover = false;
  float lastCoverScanTime = 0;
  engine::Vector3 lastScanPosition{0, 0, 0};
  engine::Transform* aiTransform = nullptr;
  int obstacleMask = 0;

  void Initialize(engine::Transform& transform, int obstacles);
  // Rescans when due.
  void UpdateCoverSystem();
  // The best cover against the threat, stored as the preferred one; zero (and the preferred one
  // kept) without covers. Recomputed at every call.
  engine::Vector3 FindBestCover(const engine::Vector3& threatPosition);
  float EvaluateCoverQuality(const engine::Vector3& coverPosition, const engine::Vector3& threatPosition,
                             const engine::Vector3& aiPosition);
  bool HasValidCovers() const { return NearbyCovers && !NearbyCovers->empty(); }
  void StartUsingCover() { IsUsingCover = true; }
  void StopUsingCover() { IsUsingCover = false; }
  void Reset();

  void ScanForNearbyCovers();
  bool IsValidCoverPosition(const engine::Vector3& position) const;
  // Keeps, in order, the candidates at least 3 m from every one kept before (at most 8), into `out`.
  static void OptimizeCoverPositions(const std::vector<engine::Vector3>& covers, std::vector<engine::Vector3>& out);

 private:
  engine::Vector3 Position() const;
  std::vector<engine::Vector3> candidates_;  // reused by every scan
  engine::NavMeshPath path_;                 // reused by every path test
};
