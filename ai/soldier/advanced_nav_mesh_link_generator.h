// Drop links for a navigation mesh baked at run time: the mesh's boundary edges are probed just
// beyond their middle, and where walkable ground lies 0.1..2 m lower a link leads down to it (both
// ways for a small step). The work is spread over frames under a real-time budget; the mesh is
// baked again at the end. Only `GenerateAndBake`, bound to a control, starts a run.
//
//   generator.linkPrefab = LinkTemplate;
//   generator.navMeshSurface = [] { NavMeshBuilder::BuildNavMesh(settings); };
//   generator.GenerateAndBake();   // progress through OnProgressChanged
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/core/routine.h"

namespace engine {
class NavMeshLink;
}

class AdvancedNavMeshLinkGenerator : public engine::Component {
 public:
  enum class LinkType { Vertical = 0, Horizontal = 1 };

  // An edge with its ends in lexicographic order (x, then y, then z), so both windings meet.
  struct Edge {
    engine::Vector3 start, end;
    Edge(const engine::Vector3& a, const engine::Vector3& b);
  };
  // Equality and hash on the ends rounded to 0.01 m: edges that compare equal always share a bucket.
  struct EdgeComparer {
    struct Key {
      int64_t v[6];
      bool operator==(const Key&) const = default;
    };
    static Key KeyOf(const Edge& e);
    bool operator()(const Edge& a, const Edge& b) const { return KeyOf(a) == KeyOf(b); }
    size_t operator()(const Key& k) const;
  };
  struct EdgeSegment {
    engine::Vector3 start, end, normal;
  };

  // ---- authored
  engine::Prefab linkPrefab;  // without it no link is made
  float maxDropHeight = 2;
  float edgeDetectionRadius = 0.2f;
  int agentTypeID = 0;
  int areaType = 1;  // the landing point's area mask
  float startYOffset = 0.1f;
  float minHeightDiff = 0.1f;
  float maxDoubleDrop = 1;
  float startPointInset = 0.1f;
  int edgeDetectionBatchSize = 50;
  int linkGenerationBatchSize = 20;
  float maxFrameTime = 0.016f;  // real seconds of work per frame
  // The final bake (the scene's own bake of this mesh); empty: no bake.
  std::function<void()> navMeshSurface;
  // Real seconds; a steady clock unless a test gives its own.
  std::function<double()> realtimeClock;

  // ---- runtime
  std::vector<engine::Ref<engine::NavMeshLink>> generatedLinks;
  std::vector<EdgeSegment> detectedEdges;
  bool isGenerating = false;
  float generationProgress = 0;
  std::string currentStep;
  engine::RoutineHandle generationRoutine;
  engine::Event<float, const std::string&> OnProgressChanged;
  engine::Event<> OnGenerationComplete;
  engine::Event<> OnGenerationCancelled;
  // What the last run cost: frames it spread over, and the longest real time worked in one frame.
  int framesTaken = 0;
  double longestFrameWork = 0;
  int trianglesRead = 0;

  void GenerateAndBake();
  void CancelGeneration();
  void ClearAllLinks();
  void GenerateNavLinks() {}  // links come only through GenerateAndBake
  void BakeNavMesh();
  bool IsGenerating() const { return isGenerating; }
  float GetProgress() const { return generationProgress; }
  const std::string& GetCurrentStep() const { return currentStep; }

  // The drop probe of one boundary edge's middle, and the link it may make.
  void CheckVerticalDrop(const engine::Vector3& position, const engine::Vector3& normal);
  void CreateLink(const engine::Vector3& start, const engine::Vector3& end, LinkType type,
                  const engine::Vector3& normal);
  // The probe's start beyond an edge's middle.
  engine::Vector3 ProbeOrigin(const engine::Vector3& position, const engine::Vector3& normal) const;

 private:
  engine::Routine GenerateAndBakeRoutine();
  engine::Routine DetectNavMeshEdgesRoutine();
  engine::Routine GenerateLinksFromEdgesRoutine();
  void Report(float progress, const std::string& step);
  double Now() const;
  // After a batch: true when this frame's budget is spent (the caller waits a frame).
  bool BudgetSpent();
  void NextFrameStarts();
  double sliceStart_ = 0;
};
