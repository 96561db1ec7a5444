// How a soldier searches for an enemy it has lost: around the last known position it lays out
// search points in one of three patterns (an outward spiral, a 3 x 3 grid without its centre, or
// the known cover points near it), walks them skipping those it cannot reach, and gives up after
// 5 to 15 s. A plain object owned by one soldier, driven only by the soldier's calls; the soldier
// walks to each point and looks around there.
//
//   search.Initialize(transform, agent, 0.1f);
//   search.SetNearbyCovers(cover.NearbyCovers);      // each module update
//   search.StartIntelligentSearch(lastKnown);
//   engine::Vector3 next;
//   if (!search.UpdateSearch(next)) search.EndSearch();   // else go to `next`
#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/nav/nav.h"

class AISearchBehavior {
 public:
  enum class SearchPattern { None = 0, SpiralSearch = 1, GridSearch = 2, CoverCheck = 3 };

  static constexpr float MIN_SEARCH_TIME = 5, MAX_SEARCH_TIME = 15;

  SearchPattern CurrentPattern = SearchPattern::None;
  std::optional<std::vector<engine::Vector3>> SearchPoints;
  int CurrentSearchIndex = 0;
  engine::Vector3 searchCenter{0, 0, 0};
  float searchStartTime = 0, searchDuration = 0;
  float searchRadius = 6;  // drawn once at set-up
  float mistakeProbability = 0;
  engine::Transform* aiTransform = nullptr;
  engine::Ref<engine::NavMeshAgent> agent;
  std::optional<std::vector<engine::Vector3>> nearbyCovers;

  void Initialize(engine::Transform& transform, engine::NavMeshAgent* navAgent, float errorProbability);
  void SetNearbyCovers(const std::optional<std::vector<engine::Vector3>>& covers) { nearbyCovers = covers; }
  // True when at least one point was planned; a zero position or no agent starts nothing.
  bool StartIntelligentSearch(const engine::Vector3& lastKnownPosition);
  // The point to go to (zero and false when the search is over; it then ends).
  bool UpdateSearch(engine::Vector3& targetPosition);
  void MoveToNextSearchPoint() { ++CurrentSearchIndex; }
  void EndSearch();
  bool IsSearching() const { return CurrentPattern != SearchPattern::None; }

  SearchPattern ChooseSearchPattern() const;
  void GenerateSearchPoints();
  void GenerateSpiralSearchPoints(std::vector<engine::Vector3>& out) const;
  void GenerateGridSearchPoints(std::vector<engine::Vector3>& out) const;
  void GenerateCoverCheckPoints(std::vector<engine::Vector3>& out) const;
  // A path over all areas with a complete status: a partial one never counts.
  bool IsPointReachable(const engine::Vector3& point);

 private:
  engine::NavMeshPath path_;  // reused by every reachability test
};
