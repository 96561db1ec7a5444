/*
 * Plans points around the place where an enemy was lost and hands them out one at a time until the
 * points or the time run out. StartIntelligentSearch draws a duration and a pattern, then fills
 * SearchPoints with positions snapped to the navigation mesh. UpdateSearch gives the point at
 * CurrentSearchIndex again and again until the caller moves the index on. CurrentPattern also
 * serves as the running flag. Initialize has to come first, because without an agent no search
 * starts.
 */
#include "ai/soldier/ai_search_behavior.h"

#include <algorithm>

#include "ai/soldier/ai_combat_movement.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

using engine::Vector3;
using Pattern = AISearchBehavior::SearchPattern;

namespace {
constexpr float kRadiusMin = 6, kRadiusMax = 12;
constexpr float kCoverChance = 0.4f, kSpiralChance = 0.6f, kSpiralSkill = 0.7f;
constexpr int kSpiralPoints = 10;
constexpr float kSpiralStart = 2, kSpiralGrowth = 1.2f, kSpiralTurn = 45;
constexpr float kGridStepMin = 2, kGridStepMax = 5;
constexpr float kPointSample = 2, kCoverSample = 1.5f;
constexpr float kCoverReach = 1.5f;  // x searchRadius
constexpr size_t kFewCovers = 2;

// A position with no mesh within the radius is dropped, so a plan can be shorter than its pattern
// or empty.
void AddSampled(const Vector3& at, float radius, std::vector<Vector3>& out) {
  if (Vector3 p; SampleNavPoint(at, radius, p)) out.push_back(p);
}
}  // namespace

void AISearchBehavior::Initialize(engine::Transform& transform, engine::NavMeshAgent* navAgent, float errorProbability) {
  aiTransform = &transform;
  agent = navAgent;
  mistakeProbability = std::clamp(errorProbability, 0.0f, 1.0f);
  searchRadius = engine::Random::Range(kRadiusMin, kRadiusMax);
}

bool AISearchBehavior::StartIntelligentSearch(const Vector3& lastKnownPosition) {
  if (lastKnownPosition == Vector3(0) || !agent) return false;
  searchCenter = lastKnownPosition;
  searchStartTime = engine::Time::time();
  searchDuration = engine::Random::Range(MIN_SEARCH_TIME, MAX_SEARCH_TIME);
  // The pattern must be set before the points are made, since GenerateSearchPoints switches on it.
  CurrentPattern = ChooseSearchPattern();
  GenerateSearchPoints();
  CurrentSearchIndex = 0;
  return !SearchPoints->empty();
}

// Covers are drawn for first. A mistake probability of 0.3 or more rules out the spiral, so the
// rest is grid.
Pattern AISearchBehavior::ChooseSearchPattern() const {
  if (nearbyCovers && !nearbyCovers->empty() && engine::Random::value() < kCoverChance) return Pattern::CoverCheck;
  if (1 - mistakeProbability > kSpiralSkill && engine::Random::value() < kSpiralChance) return Pattern::SpiralSearch;
  return Pattern::GridSearch;
}

void AISearchBehavior::GenerateSearchPoints() {
  if (!SearchPoints) SearchPoints.emplace();
  std::vector<Vector3>& out = *SearchPoints;
  out.clear();
  switch (CurrentPattern) {
    case Pattern::SpiralSearch: GenerateSpiralSearchPoints(out); break;
    case Pattern::GridSearch: GenerateGridSearchPoints(out); break;
    case Pattern::CoverCheck: GenerateCoverCheckPoints(out); break;
    case Pattern::None: break;
  }
}

void AISearchBehavior::GenerateSpiralSearchPoints(std::vector<Vector3>& out) const {
  for (int k = 0; k < kSpiralPoints; ++k) {
    const float a = static_cast<float>(k) * kSpiralTurn * engine::Mathf::Deg2Rad;
    // The first point lies 2 m out and the tenth 12.8 m out, 45 degrees past a full turn.
    const float r = kSpiralStart + kSpiralGrowth * static_cast<float>(k);
    AddSampled(searchCenter + Vector3(r * std::cos(a), 0, r * std::sin(a)), kPointSample, out);
  }
}

void AISearchBehavior::GenerateGridSearchPoints(std::vector<Vector3>& out) const {
  // Drawn radii of 6 to 12 m give steps of 2 to 4 m.
  const float s = std::clamp(searchRadius / 3, kGridStepMin, kGridStepMax);
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      if (i != 0 || j != 0)
        AddSampled(searchCenter + Vector3(s * static_cast<float>(i), 0, s * static_cast<float>(j)), kPointSample, out);
}

void AISearchBehavior::GenerateCoverCheckPoints(std::vector<Vector3>& out) const {
  const size_t first = out.size();
  if (nearbyCovers)
    for (const Vector3& c : *nearbyCovers)
      if (glm::length(c - searchCenter) <= kCoverReach * searchRadius) AddSampled(c, kCoverSample, out);
  // Only points added by this call count: three covers stand alone, while two are followed by up
  // to eight grid points.
  if (out.size() - first <= kFewCovers) GenerateGridSearchPoints(out);
}

bool AISearchBehavior::UpdateSearch(Vector3& targetPosition) {
  // Cleared first, so that every false return leaves a zero position.
  targetPosition = Vector3(0);
  if (CurrentPattern == Pattern::None) return false;
  if (engine::Time::time() - searchStartTime > searchDuration) {
    EndSearch();
    return false;
  }
  const int count = SearchPoints ? static_cast<int>(SearchPoints->size()) : 0;
  // The index moves only past unreachable points, so a reachable one is returned again on the next
  // call.
  for (; CurrentSearchIndex < count; ++CurrentSearchIndex) {
    const Vector3& p = (*SearchPoints)[static_cast<size_t>(CurrentSearchIndex)];
    if (IsPointReachable(p)) {
      targetPosition = p;
      return true;
    }
  }
  EndSearch();
  return false;
}

void AISearchBehavior::EndSearch() {
  SearchPoints.reset();
  CurrentPattern = Pattern::None;
  CurrentSearchIndex = 0;
}

bool AISearchBehavior::IsPointReachable(const Vector3& point) {
  const engine::NavMeshAgent* a = agent.get();
  // An agent that is gone or off the mesh makes every point fail, which ends the search in
  // UpdateSearch.
  if (!a || !a->isOnNavMesh() || !aiTransform) return false;
  return engine::NavMesh::CalculatePath(aiTransform->position(), point, engine::NavMesh::AllAreas, path_) &&
         path_.status == engine::NavMeshPathStatus::PathComplete;
}
