// Navigation: a tiled navigation mesh baked at run time from the scene's static colliders, queries
// on it (nearest point, paths with a status, rays along the surface, its triangles), agents that
// walk it with avoidance, and links between two points. Recast/Detour sit behind this header
// (nav.cpp, nav_tiles.cpp); nothing here names them.
//
//   NavMeshBuildSettings s;                                  // agent radius 0.5, height 2, step 0.4, slope 45
//   auto op = NavMeshBuilder::BuildNavMeshAsync(s);          // tiles bake on worker threads
//   co_await op;                                             // or op->IsDone() / op->Take(), or Wait()
//   NavMeshPath path;
//   NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path);
//   if (path.status == NavMeshPathStatus::PathComplete) ...
//
// What is baked: every enabled, non-trigger BoxCollider, MeshCollider and VoxelCollider (its faces)
// whose object is marked static (GameObject::isStatic) or that has a NavMeshSource on itself or
// above it (which also sets its area, or leaves it out), and under the same rules the solid cells
// of NavMeshVoxelSources. A triangle is walkable from its front only, the front being clockwise
// seen from outside (the game's convention; mesh makers must wind faces that way), when flat
// enough and with head room above it.
//
// Areas: 32 names and costs; the area masks of queries, agents and links tell apart areas 0..15
// (Detour's polygon flags are 16 bits). Area 1 ("Not Walkable") marks obstacles.
//
// Threads: bakes and tile updates rasterise on worker threads from a copy of the geometry taken on
// the main thread; the finished tiles go into the mesh on the main thread (at Take(), Wait(), or
// the next frame's start), so every query and agent runs on the main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "engine/physics/physics.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Settings, hits, paths

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;   // step height
  float agentSlope = 45.0f;  // degrees
  float voxelSize = 0;       // 0: agentRadius / 3
  int tileSize = 64;         // voxels per tile side
  float minRegionArea = 2.0f;  // m²; smaller islands are dropped
  int layerMask = Physics::AllLayers;  // layers of the colliders that are baked
  int threads = 0;           // 0: every core; 1: the bake's own thread only
};

struct NavMeshHit {
  Vector3 position{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
  int mask = 0;  // the area bit of the polygon hit
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };
std::string_view NavMeshPathStatusName(NavMeshPathStatus status);  // "PathComplete", ...

class NavMeshPath {
 public:
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<int> indices;  // three per triangle, clockwise seen from above
  std::vector<int> areas;    // one per triangle
};

// ---------------------------------------------------------------------------------------------
// NavMesh: queries on the current navigation mesh, and the area table.

class NavMesh {
 public:
  static constexpr int AllAreas = -1;
  static constexpr int kAreaCount = 32;
  static constexpr int kMaskableAreas = 16;

  // Nearest point of the mesh within maxDistance of the point.
  static bool SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  // False (status PathInvalid, no corners) when either end has no mesh nearby; otherwise true, with
  // PathPartial when the target cannot be reached (the path then ends at the nearest reachable point).
  static bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path);
  // Walks the surface from source towards target; true when an edge stops it (hit at the edge),
  // false when target is reached (hit at target). False with hit.hit unset when source is off the mesh.
  static bool Raycast(const Vector3& source, const Vector3& target, NavMeshHit& hit, int areaMask);
  static NavMeshTriangulation CalculateTriangulation();

  static int GetAreaFromName(std::string_view name);  // -1 when unknown
  static void SetAreaName(int area, std::string_view name);
  static void SetAreaCost(int area, float cost);
  static float GetAreaCost(int area);
};

// ---------------------------------------------------------------------------------------------
// Baking

// A bake or tile update in flight. IsDone(): the tiles are built (thread-safe). Take(): puts them
// into the mesh if that has not happened yet and returns the outcome (main thread).
class NavMeshBakeOp {
 public:
  ~NavMeshBakeOp();
  bool IsDone() const;
  Status Take();
  // Blocks until built, then installs (tests, loading screens).
  Status Wait();
  float progress() const;  // 0..1, tiles built
  int tileCount() const;   // tiles this bake builds

  struct State;
  explicit NavMeshBakeOp(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

class NavMeshBuilder {
 public:
  // scene nullptr: the active scene.
  static std::shared_ptr<NavMeshBakeOp> BuildNavMeshAsync(const NavMeshBuildSettings& settings = {},
                                                          Scene* scene = nullptr);
  static Status BuildNavMesh(const NavMeshBuildSettings& settings = {}, Scene* scene = nullptr);
  // Re-bakes the tiles whose area the bounds touch, with the last bake's settings and grid.
  static std::shared_ptr<NavMeshBakeOp> UpdateNavMeshAsync(const Bounds& changed, Scene* scene = nullptr);
  static Status UpdateNavMesh(const Bounds& changed, Scene* scene = nullptr);
  static void ClearNavMesh();
};

// ---------------------------------------------------------------------------------------------
// NavMeshWorld: the mesh, its links and agents as an engine system (agents move at frame start).

class NavMeshWorld final : public EngineSystem {
 public:
  NavMeshWorld();
  ~NavMeshWorld() override;
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  // As PhysicsWorld: the one set, else a default made on first use; installed into
  // Engine::Current() the first time it is asked for.
  static NavMeshWorld& Current();
  static void SetCurrent(NavMeshWorld* world);
  static NavMeshWorld& Install(Engine& engine);

  void BeginFrame() override;  // installs finished bakes, moves the agents
  void Shutdown() override;    // waits for bakes, drops the mesh, agents and links

  bool hasMesh() const;
  int tileCount() const;  // tiles with polygons
  const NavMeshBuildSettings& settings() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void InstallInto(Engine& engine);
  std::unique_ptr<Impl> impl_;
  Engine* installedIn_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Components

// Marks colliders on this object and below for baking (static or not), with their area.
class NavMeshSource : public Component {
 public:
  int area = 0;
  bool ignoreFromBuild = false;
};

// Solid cells y0 .. y1 - 1 of the column (x, z) of a voxel grid.
struct NavMeshVoxelRun {
  int x = 0, z = 0;
  int y0 = 0, y1 = 0;
};

// A grid of solid cells that bakes go through column by column, one height-field span per run,
// instead of rasterising triangles: a voxel chunk. The colliders on its own object are left out
// of the bake (the cells stand for them; children's colliders are baked as usual); otherwise it is
// taken as a collider there would be (enabled, active, layer, static or under a NavMeshSource,
// which also gives its area). Cell (x, y, z) fills the box from position + (x, y, z) * cellSize,
// axis-aligned whatever the object's rotation and scale. Read on the main thread as a bake starts.
class NavMeshVoxelSource : public Component {
 public:
  float cellSize = 1;
  // Cells along x, y and z; every run lies within them.
  virtual Vector3Int cellCount() const = 0;
  virtual void AppendSolidRuns(std::vector<NavMeshVoxelRun>& runs) const = 0;
};

class NavMeshAgent : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed() const { return speed_; }
  void SetSpeed(float s);
  float angularSpeed() const { return angularSpeed_; }  // degrees per second
  void SetAngularSpeed(float s) { angularSpeed_ = s; }
  float acceleration() const { return acceleration_; }
  void SetAcceleration(float a);
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float d) { stoppingDistance_ = d; }
  bool autoBraking() const { return autoBraking_; }
  void SetAutoBraking(bool on) { autoBraking_ = on; }
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  int areaMask() const { return areaMask_; }
  void SetAreaMask(int mask);
  bool updatePosition = true;
  bool updateRotation = true;

  // False when the agent is off the mesh or the destination has no mesh nearby.
  bool SetDestination(const Vector3& target);
  Vector3 destination() const { return destination_; }
  void ResetPath();
  bool Warp(const Vector3& position);
  bool isStopped() const { return isStopped_; }
  void SetIsStopped(bool stopped);

  bool pathPending() const;
  bool hasPath() const;
  bool isOnNavMesh() const;
  bool isOnOffMeshLink() const;
  NavMeshPathStatus pathStatus() const;
  NavMeshPath path() const;
  // Along the path to its end; Infinity while no path is known.
  float remainingDistance() const;
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 desiredVelocity() const;
  Vector3 nextPosition() const;
  Vector3 steeringTarget() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Backing;
  Backing* backing() const { return backing_.get(); }

 private:
  friend struct NavAccess;
  std::unique_ptr<Backing> backing_;
  float speed_ = 3.5f, angularSpeed_ = 120, acceleration_ = 8, stoppingDistance_ = 0;
  float radius_ = 0.5f, height_ = 2;
  int areaMask_ = NavMesh::AllAreas;
  bool autoBraking_ = true, isStopped_ = false, hasDestination_ = false;
  Vector3 destination_{0, 0, 0};
};

// An off-mesh connection between two points (local to the object), live while enabled. It joins
// the mesh where its ends are within width / 2 (at least the agent radius) of polygons, and must
// end in its start tile or a neighbouring one.
class NavMeshLink : public Component {
 public:
  ~NavMeshLink() override;
  Vector3 startPoint{0, 0, -2.5f};
  Vector3 endPoint{0, 0, 2.5f};
  float width = 0;
  bool bidirectional = true;
  int area = 0;
  float costModifier = -1;  // >= 0: replaces the area's cost along the link
  int agentTypeID = 0;      // kept; one agent type per mesh

  // Re-reads the fields and the Transform (rebuilds the tiles it touches).
  void UpdateLink();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct NavAccess;
  int linkId_ = 0;  // 0: not in a world
  NavMeshWorld* world_ = nullptr;
};

}  // namespace engine
