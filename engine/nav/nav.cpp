// Detour backing of nav.h. Sections: area table and the current world; gathering the scene's
// geometry; bakes in flight (worker threads) and installing their tiles; links; queries; the crowd
// and NavMeshAgent; NavMeshLink.
//
// Threads: a bake copies the geometry on the main thread, then one thread of its own bins the
// triangles to tiles and runs the tile builds (with helper threads up to the thread setting).
// Only the main thread touches the Detour mesh, the query object and the crowd.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav_tiles.h"
#include "engine/physics/voxel_collider.h"

namespace engine {

namespace {

constexpr int kNavSystemOrder = 110;   // after physics in each slot
// Size of the node pool a path search may use; a search that runs out returns the best path found
// so far.
constexpr int kMaxQueryNodes = 4096;
// A path longer than this is cut short. Its last polygon is then not the target's, so
// CalculatePath reports it as partial.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
constexpr int kMaxCrowdAgents = 256;
constexpr int kMaxCrowdFilters = 16;   // DT_CROWD_MAX_QUERY_FILTER_TYPE
constexpr int kLinkCostAreaBase = 32;  // Detour areas 32..63 carry links' own costs
constexpr float kWarpDetect = 1e-3f;   // a Transform moved by hand by more than this warps its agent
constexpr float kTurnSpeed = 0.1f;     // slower than this, an agent keeps its facing
// At most 16384 tiles. StartBake then still has 22 - 14 = 8 bits left, or 256 polygons per tile.
constexpr int kMaxTileBits = 14;

// Areas without a name hold an empty string, which GetAreaFromName refuses to match.
std::array<std::string, NavMesh::kAreaCount>& AreaNames() {
  static std::array<std::string, NavMesh::kAreaCount> names = {"Walkable", "Not Walkable", "Jump"};
  return names;
}

// Not owned. Null means the default world below is used, which Current creates on first need.
NavMeshWorld* gCurrentNav = nullptr;
std::unique_ptr<NavMeshWorld>& DefaultNav() {
  static std::unique_ptr<NavMeshWorld> world;
  return world;
}

// Detour objects come from its own allocation functions and have to go back through the matching
// free functions, not through delete.
struct MeshDeleter { void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); } };
struct CrowdDeleter { void operator()(dtCrowd* c) const { dtFreeCrowd(c); } };

using TileKey = std::pair<int, int>;

// Engine and Detour use the same axis order, so these two helpers copy without converting.
inline void Put(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vector3 Get(const float* p) { return {p[0], p[1], p[2]}; }

// Smallest power of two not below v: 5 gives 8, 8 stays 8, and 1 or less gives 1.
int NextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
// Rounds up: 8 gives 3 and 5 gives 3 as well.
int Log2(int v) {
  int b = 0;
  while ((1 << b) < v) ++b;
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal state

struct WorldToken {
  // Bakes share the token, not the world. An operation a caller still holds after the world is
  // destroyed finds null here instead of a dangling pointer.
  NavMeshWorld::Impl* impl = nullptr;  // cleared when the world goes
};

// Everything one bake needs, shared by the caller's handle and the world's pending list. The bake
// thread holds a bare pointer to it, so the thread must be joined before the last owner lets go.
struct NavMeshBakeOp::State {
  // Set on the main thread before the thread starts.
  bool full = true;
  // For a partial update, gridGeneration records which grid its tiles belong to; Install refuses
  // the result if a full bake has replaced that grid.
  uint64_t seq = 0, gridGeneration = 0;
  NavMeshBuildSettings settings;
  navtiles::Config config;
  int gridW = 0, gridH = 0;
  navtiles::Geometry geometry;
  // Entry i here matches entry i in results.
  std::vector<TileKey> tiles;
  std::shared_ptr<WorldToken> world;
  // Written by the bake's threads, read on the main thread once `built` is set.
  std::vector<navtiles::TilePolys> results;
  // Several workers may fail at once, so errors are added under errorMutex.
  std::vector<std::string> errors;
  std::mutex errorMutex;
  // Counts attempted tiles, failed ones included, so progress still reaches 1.
  std::atomic<int> tilesDone{0};
  std::atomic<bool> built{false};
  // Looked at before each tile, so a cancelled bake still finishes the tiles already in work.
  std::atomic<bool> cancel{false};
  std::thread thread;
  // Main thread.
  bool installed = false;
  // Has meaning once installed is true.
  Status outcome;

  void Run();
  // May be called repeatedly, and on states that never had a thread.
  void Join() {
    if (thread.joinable()) thread.join();
  }
};

// Exists while the agent is registered with a world. Being registered does not mean being placed:
// an agent far from the mesh keeps its backing with crowdIndex -1.
struct NavMeshAgent::Backing {
  NavMeshWorld* world = nullptr;
  int crowdIndex = -1;  // -1: not placed on the mesh
  // Transform position as read back after the crowd last wrote it. StepAgents treats a difference
  // from it as a move made by other code.
  Vector3 lastWritten{0, 0, 0};
};

// State of one navigation world. Detour objects, grid and tiles are replaced by each full bake,
// while links, agents and costs stay registered and are fitted into the new mesh.
struct NavMeshWorld::Impl {
  NavMeshWorld* owner = nullptr;
  std::shared_ptr<WorldToken> token = std::make_shared<WorldToken>();
  NavMeshBuildSettings settings;
  navtiles::Config config;
  // config, gridW and gridH describe a real grid only while this is true.
  bool hasGrid = false;
  int gridW = 0, gridH = 0;
  // Goes up with each full bake installed, which is how a partial update started on an older grid
  // is recognised.
  uint64_t gridGeneration = 0;
  // The polygons are kept after the Detour data is made, so a link can be added or removed without
  // baking the tile again.
  std::map<TileKey, navtiles::TilePolys> tiles;  // tiles with polygons
  // Declared before query and crowd on purpose: members are destroyed in reverse order, and both
  // of those point at the mesh.
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  std::array<float, NavMesh::kAreaCount> areaCosts{};
  // An entry's index is written into tile data as an area number, so existing entries must not be
  // moved or removed while tiles use them.
  std::vector<float> linkCosts;  // Detour area kLinkCostAreaBase + i costs linkCosts[i]
  // Entry i is the area mask of the crowd's filter i, so this list is emptied whenever the crowd
  // goes.
  std::vector<int> crowdFilterMasks;

  // data holds world-space end points taken when the link was added. placed and tile depend on the
  // grid and are worked out again at each install.
  struct LinkEntry {
    NavMeshLink* link = nullptr;
    navtiles::Link data;
    bool placed = false;
    TileKey tile{0, 0};
  };
  std::map<int, LinkEntry> links;
  // Starts at 1 because a linkId_ of 0 means the link is not registered.
  int nextLinkId = 1;
  std::vector<NavMeshAgent*> agents;
  std::vector<std::shared_ptr<NavMeshBakeOp::State>> pending;  // in start order
  uint64_t nextSeq = 1;

  // Area 2, named "Jump", costs twice as much to cross as the others by default.
  Impl() { areaCosts.fill(1.0f); areaCosts[2] = 2.0f; }

  // Bakes
  std::shared_ptr<NavMeshBakeOp> StartBake(Scene& scene, const NavMeshBuildSettings& s);
  std::shared_ptr<NavMeshBakeOp> StartUpdate(Scene& scene, const Bounds& changed);
  std::shared_ptr<NavMeshBakeOp> Launch(std::shared_ptr<NavMeshBakeOp::State> op);
  void Install(NavMeshBakeOp::State& op);
  void InstallUpTo(NavMeshBakeOp::State& op);
  void InstallReady();
  void CancelAll();
  bool AddTileData(const navtiles::TilePolys& p);
  void RemoveTileData(const TileKey& key);
  void Clear();

  // Links
  int AddLink(NavMeshLink& link);
  void RemoveLink(int id);
  bool TileOf(const float* p, TileKey& key) const;
  std::vector<navtiles::Link> LinksStartingIn(const TileKey& key) const;
  uint8_t LinkArea(float costModifier, int area);

  // Queries
  dtQueryFilter Filter(int areaMask) const;
  bool Nearest(const Vector3& p, const float* halfExtents, const dtQueryFilter& f, dtPolyRef& ref, Vector3& out) const;

  // Crowd
  void RebuildCrowd();
  int FilterIndexFor(int areaMask);
  void Place(NavMeshAgent& a);
  void Unplace(NavMeshAgent& a);
  dtCrowdAgentParams ParamsFor(NavMeshAgent& a);
  void StepAgents(float dt);
  void AddAgent(NavMeshAgent& a);
  void RemoveAgent(NavMeshAgent& a);
};

// The one place through which world code reaches the members that agents and links keep for it.
struct NavAccess {
  static std::unique_ptr<NavMeshAgent::Backing>& Of(NavMeshAgent& a) { return a.backing_; }
  static bool& HasDestination(NavMeshAgent& a) { return a.hasDestination_; }
  static Vector3& Destination(NavMeshAgent& a) { return a.destination_; }
  static int& LinkId(NavMeshLink& l) { return l.linkId_; }
  static NavMeshWorld*& LinkWorld(NavMeshLink& l) { return l.world_; }
};

// ---------------------------------------------------------------------------------------------
// Areas and the current world

std::string_view NavMeshPathStatusName(NavMeshPathStatus status) {
  switch (status) {
    case NavMeshPathStatus::PathComplete: return "PathComplete";
    case NavMeshPathStatus::PathPartial: return "PathPartial";
    case NavMeshPathStatus::PathInvalid: return "PathInvalid";
  }
  // Reached only by a value outside the enum, which is reported as invalid.
  return "PathInvalid";
}

int NavMesh::GetAreaFromName(std::string_view name) {
  auto& names = AreaNames();
  for (int i = 0; i < kAreaCount; ++i)
    if (!name.empty() && names[i] == name) return i;
  return -1;
}

void NavMesh::SetAreaName(int area, std::string_view name) {
  if (area >= 0 && area < kAreaCount) AreaNames()[area] = std::string(name);
}

void NavMesh::SetAreaCost(int area, float cost) {
  // Written as a negated comparison so that NaN is refused as well.
  if (area < 0 || area >= kAreaCount || !(cost >= 1.0f)) return;  // Detour needs costs >= 1 for A*
  auto& w = NavMeshWorld::Current().impl();
  w.areaCosts[area] = cost;
  // The crowd's filters hold copies of the costs and must be made again. Path queries build a new
  // filter each time and pick up the change by themselves.
  if (w.crowd)
    for (size_t i = 0; i < w.crowdFilterMasks.size(); ++i) *w.crowd->getEditableFilter(static_cast<int>(i)) = w.Filter(w.crowdFilterMasks[i]);
}

float NavMesh::GetAreaCost(int area) {
  if (area < 0 || area >= kAreaCount) return 1.0f;
  return NavMeshWorld::Current().impl().areaCosts[area];
}

NavMeshWorld::NavMeshWorld() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->token->impl = impl_.get();
}

// The order matters. CancelAll joins the bake threads, and Clear takes agents out of the crowd
// while their backings still exist. After that the backings and the links' ids are reset, so
// agents and links destroyed later do not call into a world that is gone.
NavMeshWorld::~NavMeshWorld() {
  impl_->CancelAll();
  impl_->Clear();
  for (NavMeshAgent* a : impl_->agents) NavAccess::Of(*a).reset();
  for (auto& [id, e] : impl_->links) {
    NavAccess::LinkId(*e.link) = 0;
    NavAccess::LinkWorld(*e.link) = nullptr;
  }
  impl_->token->impl = nullptr;
  if (gCurrentNav == this) gCurrentNav = nullptr;
  // The engine is touched only if it is still the current one; the stored pointer alone does not
  // show that it exists.
  if (installedIn_ && Engine::Current() == installedIn_) installedIn_->RemoveSystem(this);
}

// Asking for the world is enough to set it up: the default one is made on first use, and whichever
// is current is installed into the running engine so that BeginFrame gets called.
NavMeshWorld& NavMeshWorld::Current() {
  NavMeshWorld* w = gCurrentNav;
  if (!w) {
    auto& d = DefaultNav();
    if (!d) d = std::make_unique<NavMeshWorld>();
    w = d.get();
  }
  if (Engine* e = Engine::Current(); e && w->installedIn_ != e) w->InstallInto(*e);
  return *w;
}

// Ownership stays with the caller; null goes back to the default world.
void NavMeshWorld::SetCurrent(NavMeshWorld* world) { gCurrentNav = world; }

NavMeshWorld& NavMeshWorld::Install(Engine& engine) {
  NavMeshWorld& w = Current();
  w.InstallInto(engine);
  return w;
}

void NavMeshWorld::InstallInto(Engine& engine) {
  // Repeated calls for the same engine do nothing, so the system is not added twice.
  if (installedIn_ == &engine) return;
  if (installedIn_ && Engine::Current() == installedIn_) installedIn_->RemoveSystem(this);
  engine.AddSystem(this, kNavSystemOrder);
  installedIn_ = &engine;
}

void NavMeshWorld::BeginFrame() {
  // Finished tiles go in before the agents move, so the step already uses the new mesh.
  impl_->InstallReady();
  impl_->StepAgents(Time::deltaTime());
}

void NavMeshWorld::Shutdown() {
  impl_->CancelAll();
  // Agents stay registered without a place in the crowd; a later full bake places them again.
  for (NavMeshAgent* a : impl_->agents) impl_->Unplace(*a);
  impl_->Clear();
  // Lets the next call to Current install this world again.
  installedIn_ = nullptr;
}

bool NavMeshWorld::hasMesh() const { return impl_->mesh != nullptr; }
// Counts tiles that have polygons, which can be fewer than the cells of the grid.
int NavMeshWorld::tileCount() const { return static_cast<int>(impl_->tiles.size()); }
const NavMeshBuildSettings& NavMeshWorld::settings() const { return impl_->settings; }

// ---------------------------------------------------------------------------------------------
// Geometry from the scene

namespace {

bool VoxelSourceOn(const GameObject& go) {
  const NavMeshVoxelSource* v = go.GetComponent<NavMeshVoxelSource>();
  return v && v->enabled();
}

// The area of a component's object under the bake's rules (0 = obstacle); false: left out.
bool ObjectArea(const Component& c, const NavMeshBuildSettings& s, uint8_t& area) {
  // The layer is kept within 0 to 31 so the shift is defined, and the mask is made unsigned
  // because its top bit may be set.
  if (((static_cast<uint32_t>(s.layerMask) >> (c.gameObject().layer() & 31)) & 1u) == 0) return false;
  // A NavMeshSource decides for the object: with one, the object need not be static, and
  // ignoreFromBuild leaves it out. Without one, only static objects are baked.
  const NavMeshSource* src = c.GetComponentInParent<NavMeshSource>();
  if (src && src->ignoreFromBuild) return false;
  if (!src && !c.gameObject().isStatic) return false;
  int a = src ? src->area : 0;
  if (a < 0 || a >= NavMesh::kMaskableAreas) a = 0;
  // Recast reserves 0 for unwalkable ground, so the other areas move up by one: area 0 becomes 1
  // and area 2 becomes 3.
  area = a == 1 ? 0 : static_cast<uint8_t>(a + 1);  // area 1 is "Not Walkable"
  return true;
}

// Which colliders are baked and with what Recast area; a voxel source on the object stands for them.
bool SourceArea(const Collider& c, const NavMeshBuildSettings& s, uint8_t& area) {
  if (!c.enabled() || c.isTrigger() || !c.gameObject().activeInHierarchy()) return false;
  if (!dynamic_cast<const BoxCollider*>(&c) && !dynamic_cast<const MeshCollider*>(&c) &&
      !dynamic_cast<const VoxelCollider*>(&c))
    return false;
  // Gather adds voxel sources in a loop of their own; taking the collider too would bake the same
  // shape twice.
  if (VoxelSourceOn(c.gameObject())) return false;
  return ObjectArea(c, s, area);
}

// A voxel source's runs as one block, bounded in x and z by its runs' cells.
void AddVoxels(const NavMeshVoxelSource& v, uint8_t area, navtiles::Geometry& g, bool& any, Bounds& bounds) {
  navtiles::VoxelBlock block;
  // Only the object's position is used; rotation and scale do not affect voxel sources.
  const Vector3 o = v.transform().position();
  Put(o, block.origin);
  block.cellSize = v.cellSize;
  block.area = area;
  // The block refers to its runs by start and count within the shared list, so runs must stay in
  // place once added.
  block.first = g.runs.size();
  v.AppendSolidRuns(g.runs);
  block.count = g.runs.size() - block.first;
  if (block.count == 0) return;
  // Starting from the extremes lets the first run set both corners. A run fills one cell in x and
  // z and y0 to y1 in height: with cell size 0.5, x = 2, y0 = 0 and y1 = 3 span 1 to 1.5 in x and
  // 0 to 1.5 in y, relative to the origin.
  Vector3Int lo(INT_MAX), hi(INT_MIN);
  for (size_t i = block.first; i < g.runs.size(); ++i) {
    const NavMeshVoxelRun& r = g.runs[i];
    lo = glm::min(lo, Vector3Int(r.x, r.y0, r.z));
    hi = glm::max(hi, Vector3Int(r.x + 1, r.y1, r.z + 1));
  }
  const Vector3 wlo = o + Vector3(lo) * v.cellSize, whi = o + Vector3(hi) * v.cellSize;
  // The second element is z, not y, because tiles are laid out on the ground plane.
  block.lo[0] = wlo.x;
  block.lo[1] = wlo.z;
  block.hi[0] = whi.x;
  block.hi[1] = whi.z;
  g.blocks.push_back(block);
  // any is shared with the collider loop in Gather. The first shape sets the bounds; later ones
  // grow them.
  if (!any) bounds = Bounds::FromMinMax(wlo, whi);
  else {
    bounds.Encapsulate(wlo);
    bounds.Encapsulate(whi);
  }
  any = true;
}

// Twelve triangles, fronts outward (clockwise seen from outside); a mirroring scale flips them.
void AddBox(const BoxCollider& b, uint8_t area, navtiles::Geometry& g) {
  const Transform& t = b.transform();
  const Vector3 h = b.size() * 0.5f;
  int base = g.vertexCount();
  for (int i = 0; i < 8; ++i) {
    Vector3 local = b.center() + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    Vector3 w = t.TransformPoint(local);
    g.verts.insert(g.verts.end(), {w.x, w.y, w.z});
  }
  // Corner index bits: 1 = +x, 2 = +y, 4 = +z. Each quad listed clockwise seen from outside.
  static const int kQuads[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {1, 3, 7, 5}, {0, 4, 6, 2}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  Vector3 s = t.lossyScale();
  // An odd number of negative factors turns the box inside out, while two cancel. Negative sizes
  // count too, since they swap corners just as a negative scale does.
  bool mirrored = s.x * s.y * s.z * b.size().x * b.size().y * b.size().z < 0;
  for (auto& q : kQuads) {
    // The quad is split along the diagonal from its first to its third corner.
    int tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (auto& tr : tri) {
      // Swapping two corners reverses the winding, so the face points outward again.
      if (mirrored) std::swap(tr[1], tr[2]);
      g.tris.insert(g.tris.end(), {base + tr[0], base + tr[1], base + tr[2]});
      g.areas.push_back(area);
    }
  }
}

void AddMesh(const Transform& t, const std::vector<Vector3>& vertices, const std::vector<uint32_t>& idx,
             uint8_t area, navtiles::Geometry& g) {
  Matrix4x4 toWorld = t.localToWorldMatrix();
  // Indices are relative to this mesh, so they are shifted past the vertices already gathered.
  int base = g.vertexCount();
  for (const Vector3& v : vertices) {
    Vector4 w = toWorld * Vector4(v, 1);
    g.verts.insert(g.verts.end(), {w.x, w.y, w.z});
  }
  Vector3 s = t.lossyScale();
  bool mirrored = s.x * s.y * s.z < 0;
  // Stops before an incomplete last triangle: 7 indices give two triangles and the seventh is
  // ignored.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    int a = base + static_cast<int>(idx[i]), b = base + static_cast<int>(idx[i + 1]), c = base + static_cast<int>(idx[i + 2]);
    if (mirrored) std::swap(b, c);
    g.tris.insert(g.tris.end(), {a, b, c});
    g.areas.push_back(area);
  }
}

// A voxel chunk's faces, as its collider merges them.
void AddVoxelFaces(const VoxelCollider& v, uint8_t area, navtiles::Geometry& g) {
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;
  // The surface is treated as being in the object's local space, since AddMesh applies the
  // transform.
  v.CollectSurface(vertices, indices);
  AddMesh(v.transform(), vertices, indices, area, g);
}

// The baked colliders' triangles; with a region, only colliders whose bounds reach into it.
navtiles::Geometry Gather(Scene& scene, const NavMeshBuildSettings& s, const Bounds* region, Bounds& bounds) {
  Physics::SyncTransforms();  // collider bounds of anything moved since the last step
  navtiles::Geometry g;
  bool any = false;
  for (Collider* c : scene.FindObjectsOfType<Collider>()) {
    uint8_t area = 0;
    if (!SourceArea(*c, s, area)) continue;
    if (region) {
      Bounds b = c->bounds();
      // A collider whose bounds have no size is not culled here.
      if (glm::length(b.extents) > 0 && !b.Intersects(*region)) continue;
    }
    // Marks where this collider's vertices begin, so that only the new ones are used to grow the
    // bounds.
    size_t before = g.verts.size();
    if (auto* box = dynamic_cast<BoxCollider*>(c)) AddBox(*box, area, g);
    else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) AddMesh(mesh->transform(), mesh->vertices(), mesh->indices(), area, g);
    else if (auto* voxels = dynamic_cast<VoxelCollider*>(c)) AddVoxelFaces(*voxels, area, g);
    for (size_t i = before; i < g.verts.size(); i += 3) {
      Vector3 p = Get(&g.verts[i]);
      // The first point replaces the bounds; growing a default value would pull its own position
      // into the result.
      if (!any) bounds = Bounds(p, Vector3(0));
      else bounds.Encapsulate(p);
      any = true;
    }
  }
  for (NavMeshVoxelSource* v : scene.FindObjectsOfType<NavMeshVoxelSource>()) {
    uint8_t area = 0;
    if (!v->enabled() || !(v->cellSize > 0) || !ObjectArea(*v, s, area)) continue;
    if (region) {
      const Vector3 o = v->transform().position();
      // Tests the source's whole cell box first, so sources outside the region do not have their
      // runs listed.
      if (!Bounds::FromMinMax(o, o + Vector3(v->cellCount()) * v->cellSize).Intersects(*region)) continue;
    }
    AddVoxels(*v, area, g, any, bounds);
  }
  return g;
}

Status CheckSettings(const NavMeshBuildSettings& s) {
  // The negated comparisons make NaN fail as well. A voxelSize of 0 passes the check below; any
  // other value has to be at least 0.01.
  if (!(s.agentRadius > 0) || !(s.agentHeight > 0) || !(s.agentClimb >= 0) || !(s.agentSlope > 0 && s.agentSlope < 90))
    return Status::Fail("bad agent settings");
  if (s.voxelSize < 0 || (s.voxelSize > 0 && s.voxelSize < 0.01f)) return Status::Fail("bad voxel size");
  return Status::Ok();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bakes

// The bake's own thread: bins triangles to tiles, then builds them, with helper threads.
void NavMeshBakeOp::State::Run() {
  const navtiles::Config& c = config;
  // Maps a tile's coordinates to its index in this bake. A partial update lists few tiles, and
  // geometry for others finds no entry and is skipped.
  std::map<TileKey, int> slot;
  for (size_t i = 0; i < tiles.size(); ++i) slot[tiles[i]] = static_cast<int>(i);
  std::vector<navtiles::TileInput> perTile(tiles.size());
  const float border = c.borderSize * c.cs;
  // Adds an item to every listed tile it touches, border included, because a tile also needs what
  // lies just past its edge. With 10-unit tiles from 0 and a border of 1, x from 10.5 to 12 gives
  // floor(9.5 / 10) = 0 to floor(13 / 10) = 1, so both tiles get it.
  auto bin = [&](const float lo[2], const float hi[2], auto add) {
    int tx0 = std::max(0, static_cast<int>(std::floor((lo[0] - border - c.origin[0]) / c.tileWorld)));
    int tx1 = std::min(gridW - 1, static_cast<int>(std::floor((hi[0] + border - c.origin[0]) / c.tileWorld)));
    int ty0 = std::max(0, static_cast<int>(std::floor((lo[1] - border - c.origin[2]) / c.tileWorld)));
    int ty1 = std::min(gridH - 1, static_cast<int>(std::floor((hi[1] + border - c.origin[2]) / c.tileWorld)));
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx)
        if (auto it = slot.find({tx, ty}); it != slot.end()) add(perTile[it->second]);
  };
  for (int t = 0; t < geometry.triangleCount(); ++t) {
    // Height plays no part in binning: v[0] is x and v[2] is z.
    float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
    for (int k = 0; k < 3; ++k) {
      const float* v = &geometry.verts[geometry.tris[t * 3 + k] * 3];
      lo[0] = std::min(lo[0], v[0]);
      hi[0] = std::max(hi[0], v[0]);
      lo[1] = std::min(lo[1], v[2]);
      hi[1] = std::max(hi[1], v[2]);
    }
    bin(lo, hi, [t](navtiles::TileInput& in) { in.triangles.push_back(t); });
  }
  for (size_t b = 0; b < geometry.blocks.size(); ++b)
    bin(geometry.blocks[b].lo, geometry.blocks[b].hi,
        [b](navtiles::TileInput& in) { in.blocks.push_back(static_cast<int>(b)); });
  // Sized before any worker starts. Each worker then writes only to the elements it has claimed,
  // so results needs no lock.
  results.resize(tiles.size());
  // Workers claim tiles by raising this counter, so no tile is built twice and a slow one does not
  // hold up the rest.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < tiles.size() && !cancel; i = next++) {
      std::string error;
      // One failed tile does not stop the others; its message later turns the bake's outcome into
      // a failure.
      if (!navtiles::BuildTile(c, geometry, perTile[i], tiles[i].first, tiles[i].second, results[i], error)) {
        std::lock_guard<std::mutex> lock(errorMutex);
        errors.push_back("tile " + std::to_string(tiles[i].first) + "," + std::to_string(tiles[i].second) + ": " + error);
      }
      ++tilesDone;
    }
  };
  // hardware_concurrency may return 0, hence the lower limit of 1. With 8 cores and 3 tiles, 3
  // threads are used: this one and two helpers.
  int threads = settings.threads > 0 ? settings.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, std::max(1, static_cast<int>(tiles.size())));
  std::vector<std::thread> helpers;
  try {
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
  } catch (const std::exception&) {  // no more threads to be had: the ones we have do the rest
  }
  work();
  // built may be set only after the helpers have stopped writing, because the main thread reads
  // results as soon as it sees the flag.
  for (auto& h : helpers) h.join();
  built = true;
}

// Dropping the handle does not cancel the bake: while it is pending, the world shares its state
// and still installs the tiles.
NavMeshBakeOp::~NavMeshBakeOp() = default;

// True once the tiles are built; they may not be in the mesh yet. The acquire load makes the
// workers' writes visible to the caller.
bool NavMeshBakeOp::IsDone() const { return state_->built.load(std::memory_order_acquire); }

float NavMeshBakeOp::progress() const {
  // A bake without tiles counts as complete; 3 of 12 tiles give 0.25.
  return state_->tiles.empty() ? 1.0f : static_cast<float>(state_->tilesDone) / state_->tiles.size();
}

int NavMeshBakeOp::tileCount() const { return static_cast<int>(state_->tiles.size()); }

// Fails without waiting while this bake still runs. Once it is built, Wait installs it, after any
// bakes started earlier.
Status NavMeshBakeOp::Take() {
  if (!IsDone()) return Status::Fail("navigation bake still running");
  return Wait();
}

// Main thread only, as it changes the mesh. Later calls return the stored outcome without
// installing again.
Status NavMeshBakeOp::Wait() {
  State& s = *state_;
  if (!s.installed) {
    s.Join();
    if (auto* w = s.world->impl) w->InstallUpTo(s);
    else {
      s.installed = true;
      s.outcome = Status::Fail("navigation world gone");
    }
  }
  return s.outcome;
}

namespace {
// Gives early results the same form as a real bake, so callers always receive an operation they
// can wait on.
std::shared_ptr<NavMeshBakeOp> Finished(Status outcome) {
  auto s = std::make_shared<NavMeshBakeOp::State>();
  s->built = true;
  s->installed = true;
  s->outcome = std::move(outcome);
  return std::make_shared<NavMeshBakeOp>(s);
}
}  // namespace

// The bake's thread starts; it is joined on the main thread when its tiles are installed.
std::shared_ptr<NavMeshBakeOp> NavMeshWorld::Impl::Launch(std::shared_ptr<NavMeshBakeOp::State> op) {
  // Whatever Run reads has to be in place before the thread starts; the thread gets only a bare
  // pointer, which the pending list keeps valid until it is joined.
  op->seq = nextSeq++;
  op->world = token;
  NavMeshBakeOp::State* raw = op.get();
  try {
    op->thread = std::thread([raw] { raw->Run(); });
  } catch (const std::exception& e) {
    // The failed bake was never queued, so a new finished operation carries the error.
    return Finished(Status::Fail(std::string("navigation bake thread: ") + e.what()));
  }
  pending.push_back(op);
  return std::make_shared<NavMeshBakeOp>(op);
}

std::shared_ptr<NavMeshBakeOp> NavMeshWorld::Impl::StartBake(Scene& scene, const NavMeshBuildSettings& s) {
  if (Status ok = CheckSettings(s); !ok) return Finished(ok);
  auto op = std::make_shared<NavMeshBakeOp::State>();
  op->full = true;
  op->settings = s;
  Bounds bounds;
  op->geometry = Gather(scene, s, nullptr, bounds);
  // A scene with nothing to bake ends up with no mesh: the old one is removed at once. The other
  // early failures here leave it in place.
  if (op->geometry.empty()) {
    Clear();
    settings = s;
    return Finished(Status::Fail("nothing to bake: no static box or mesh colliders"));
  }
  op->config = navtiles::MakeConfig(s, bounds);
  // Recast stores span heights in 13 bits, so the number of vertical cells has to stay below that
  // limit. With ch = 0.1 and an agent height of 2, 700 units give 7020 cells and pass, while 900
  // units give 9020 and fail.
  if ((bounds.max().y - bounds.min().y + s.agentHeight) / op->config.ch > 8000)
    return Finished(Status::Fail("geometry too tall for the voxel height"));
  // Rounded up so the last, partly filled tile is included, and at least 1 for geometry without
  // any width.
  op->gridW = std::max(1, static_cast<int>(std::ceil(bounds.size().x / op->config.tileWorld)));
  op->gridH = std::max(1, static_cast<int>(std::ceil(bounds.size().z / op->config.tileWorld)));
  // Tile and polygon numbers share 22 bits of a Detour reference. A 20 by 13 grid has 260 tiles,
  // rounded up to 512, so 9 bits; that leaves 13 bits, or 8192 polygons per tile.
  int tileBits = Log2(NextPow2(op->gridW * op->gridH));
  if (tileBits > kMaxTileBits) return Finished(Status::Fail("too many tiles: use a larger tile size"));
  op->config.polyBits = std::min(16, 22 - tileBits);
  for (int ty = 0; ty < op->gridH; ++ty)
    for (int tx = 0; tx < op->gridW; ++tx) op->tiles.emplace_back(tx, ty);
  return Launch(op);
}

std::shared_ptr<NavMeshBakeOp> NavMeshWorld::Impl::StartUpdate(Scene& scene, const Bounds& changed) {
  if (!hasGrid) return Finished(Status::Fail("no navigation mesh to update"));
  const navtiles::Config& c = config;
  auto op = std::make_shared<NavMeshBakeOp::State>();
  op->full = false;
  // Uses the settings and grid of the installed mesh, so the new tiles line up with the ones that
  // stay.
  op->settings = settings;
  op->config = c;
  op->gridW = gridW;
  op->gridH = gridH;
  op->gridGeneration = gridGeneration;
  Vector3 lo = changed.min(), hi = changed.max();
  // Tiles the change touches, limited to the grid. With 10-unit tiles from 0, a change from 12 to
  // 27 covers tiles 1 and 2.
  int tx0 = std::max(0, static_cast<int>(std::floor((lo.x - c.origin[0]) / c.tileWorld)));
  int tx1 = std::min(gridW - 1, static_cast<int>(std::floor((hi.x - c.origin[0]) / c.tileWorld)));
  int ty0 = std::max(0, static_cast<int>(std::floor((lo.z - c.origin[2]) / c.tileWorld)));
  int ty1 = std::min(gridH - 1, static_cast<int>(std::floor((hi.z - c.origin[2]) / c.tileWorld)));
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) op->tiles.emplace_back(tx, ty);
  // A change wholly outside the grid needs no work and counts as success.
  if (op->tiles.empty()) return Finished(Status::Ok());
  // Everything that reaches into those tiles with their borders.
  const float border = c.borderSize * c.cs;
  // Height is left practically unlimited. A quarter of FLT_MAX keeps the size, top minus bottom,
  // finite.
  Vector3 rlo(c.origin[0] + tx0 * c.tileWorld - border, -FLT_MAX / 4, c.origin[2] + ty0 * c.tileWorld - border);
  Vector3 rhi(c.origin[0] + (tx1 + 1) * c.tileWorld + border, FLT_MAX / 4, c.origin[2] + (ty1 + 1) * c.tileWorld + border);
  Bounds region = Bounds::FromMinMax(rlo, rhi), ignored;
  // An empty result still goes on: the tiles are built empty, which is how removed geometry leaves
  // the mesh.
  op->geometry = Gather(scene, settings, &region, ignored);
  return Launch(op);
}

void NavMeshWorld::Impl::InstallUpTo(NavMeshBakeOp::State& op) {
  // Earlier bakes go in first, so overlapping updates end with the newest result. This waits for
  // each of them, not just for op.
  while (!op.installed && !pending.empty()) {
    auto front = pending.front();
    pending.erase(pending.begin());
    front->Join();
    Install(*front);
  }
}

void NavMeshWorld::Impl::InstallReady() {
  // Stops at the first unfinished bake even if later ones are ready, since tiles have to go in by
  // start order. The join is short because built is the last thing the thread sets.
  while (!pending.empty() && pending.front()->built) {
    auto front = pending.front();
    pending.erase(pending.begin());
    front->Join();
    Install(*front);
  }
}

void NavMeshWorld::Impl::CancelAll() {
  // All are flagged before any is joined, so they wind down together instead of one after another.
  for (auto& op : pending) op->cancel = true;
  for (auto& op : pending) {
    op->Join();
    // Marked as installed so that a later Wait returns the cancelled outcome and leaves the world
    // alone.
    op->installed = true;
    op->outcome = Status::Fail("navigation bake cancelled");
  }
  pending.clear();
}

bool NavMeshWorld::Impl::AddTileData(const navtiles::TilePolys& p) {
  unsigned char* data = nullptr;
  int size = 0;
  std::string error;
  // The links starting in this tile are part of its data, so link entries have to be up to date
  // before this call.
  if (!navtiles::MakeTileData(config, p, LinksStartingIn({p.tx, p.ty}), data, size, error)) {
    Log::Warning("navigation tile " + std::to_string(p.tx) + "," + std::to_string(p.ty) + ": " + error);
    return false;
  }
  // On success the mesh owns data and frees it with the tile; on failure it still belongs to this
  // function, hence the dtFree.
  if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(data);
    Log::Warning("navigation tile " + std::to_string(p.tx) + "," + std::to_string(p.ty) + " not added");
    return false;
  }
  return true;
}

void NavMeshWorld::Impl::RemoveTileData(const TileKey& key) {
  if (!mesh) return;
  // The reference is 0 when the cell holds no tile, so removing an absent tile does nothing.
  if (dtTileRef ref = mesh->getTileRefAt(key.first, key.second, 0)) mesh->removeTile(ref, nullptr, nullptr);
}

// The built tiles go into the mesh (a full bake makes a new mesh, grid and crowd).
void NavMeshWorld::Impl::Install(NavMeshBakeOp::State& op) {
  // Set first, so that each early return below also counts as finished.
  op.installed = true;
  if (op.cancel) {
    op.outcome = Status::Fail("navigation bake cancelled");
    return;
  }
  for (auto& e : op.errors) Log::Warning("navigation bake: " + e);
  // The update was cut from a grid that no longer exists, so its tile coordinates could point at
  // other places now.
  if (!op.full && (op.gridGeneration != gridGeneration || !mesh)) {
    op.outcome = Status::Fail("navigation mesh was baked again meanwhile");
    return;
  }
  if (op.full) {
    // A full bake starts from nothing: agents leave the old crowd before the mesh under it is
    // freed.
    Clear();
    settings = op.settings;
    config = op.config;
    gridW = op.gridW;
    gridH = op.gridH;
    hasGrid = true;
    ++gridGeneration;
    dtNavMeshParams params{};
    std::copy(config.origin, config.origin + 3, params.orig);
    params.tileWidth = params.tileHeight = config.tileWorld;
    // One tile per grid cell, since there are no stacked layers. maxPolys uses the bits StartBake
    // set aside.
    params.maxTiles = gridW * gridH;
    params.maxPolys = 1 << config.polyBits;
    mesh.reset(dtAllocNavMesh());
    query.reset(dtAllocNavMeshQuery());
    if (!mesh || dtStatusFailed(mesh->init(&params)) || !query || dtStatusFailed(query->init(mesh.get(), kMaxQueryNodes))) {
      Clear();
      op.outcome = Status::Fail("navigation mesh could not be made");
      return;
    }
  }
  // Must come before the tiles are added, since AddTileData picks links by these fields.
  for (auto& [id, e] : links) e.placed = TileOf(e.data.start, e.tile);  // the grid may be new
  for (auto& r : op.results) {
    TileKey key{r.tx, r.ty};
    if (!op.full) {
      // Detour refuses a tile where one already stands, so the old one goes first. If the new
      // result is empty, the cell stays empty.
      RemoveTileData(key);
      tiles.erase(key);
    }
    if (r.empty()) continue;
    if (AddTileData(r)) tiles[key] = std::move(r);
  }
  // A partial update keeps the crowd and its agents, because the mesh object stays the same.
  if (op.full) RebuildCrowd();
  // Reports failure if any tile failed, even though the tiles that worked are now in the mesh.
  op.outcome = op.errors.empty() ? Status::Ok() : Status::Fail(op.errors.front());
}

// Takes things down from user to used: agents, crowd, query, then mesh. Registered agents, links
// and costs stay for the next bake.
void NavMeshWorld::Impl::Clear() {
  for (NavMeshAgent* a : agents) Unplace(*a);
  crowd.reset();
  crowdFilterMasks.clear();
  query.reset();
  mesh.reset();
  tiles.clear();
  hasGrid = false;
}

std::shared_ptr<NavMeshBakeOp> NavMeshBuilder::BuildNavMeshAsync(const NavMeshBuildSettings& settings, Scene* scene) {
  // A null scene means the active one; this holds for updates too.
  Scene* s = scene ? scene : Scene::Active();
  if (!s) return Finished(Status::Fail("no scene to bake"));
  return NavMeshWorld::Current().impl().StartBake(*s, settings);
}

Status NavMeshBuilder::BuildNavMesh(const NavMeshBuildSettings& settings, Scene* scene) {
  // Blocks until this bake, and any started before it, is in the mesh.
  return BuildNavMeshAsync(settings, scene)->Wait();
}

std::shared_ptr<NavMeshBakeOp> NavMeshBuilder::UpdateNavMeshAsync(const Bounds& changed, Scene* scene) {
  Scene* s = scene ? scene : Scene::Active();
  if (!s) return Finished(Status::Fail("no scene to bake"));
  return NavMeshWorld::Current().impl().StartUpdate(*s, changed);
}

Status NavMeshBuilder::UpdateNavMesh(const Bounds& changed, Scene* scene) {
  return UpdateNavMeshAsync(changed, scene)->Wait();
}

void NavMeshBuilder::ClearNavMesh() {
  auto& w = NavMeshWorld::Current().impl();
  // Pending bakes are cancelled first; otherwise one of them could put a mesh back on a later
  // frame.
  w.CancelAll();
  w.Clear();
}

// ---------------------------------------------------------------------------------------------
// Links

bool NavMeshWorld::Impl::TileOf(const float* p, TileKey& key) const {
  if (!hasGrid) return false;
  // floor, not a plain cast, so that a point just before the origin gives -1 and is rejected; a
  // cast would round it to tile 0. key is left unchanged on failure.
  int tx = static_cast<int>(std::floor((p[0] - config.origin[0]) / config.tileWorld));
  int ty = static_cast<int>(std::floor((p[2] - config.origin[2]) / config.tileWorld));
  if (tx < 0 || ty < 0 || tx >= gridW || ty >= gridH) return false;
  key = {tx, ty};
  return true;
}

std::vector<navtiles::Link> NavMeshWorld::Impl::LinksStartingIn(const TileKey& key) const {
  std::vector<navtiles::Link> out;
  // A link belongs to the one tile holding its start point, even if it ends in another.
  for (auto& [id, e] : links)
    if (e.placed && e.tile == key) out.push_back(e.data);
  return out;
}

uint8_t NavMeshWorld::Impl::LinkArea(float costModifier, int area) {
  // A negative modifier means the link costs what its area costs. Otherwise each distinct cost
  // gets a Detour area from 32 up: the first link with cost 5 gets 32, one with 0.5 is raised to 1
  // and gets 33, and another with 5 shares 32. When the 32 slots are used up, the area's own cost
  // applies.
  if (costModifier < 0) return static_cast<uint8_t>(area);
  float cost = std::max(1.0f, costModifier);
  for (size_t i = 0; i < linkCosts.size(); ++i)
    if (linkCosts[i] == cost) return static_cast<uint8_t>(kLinkCostAreaBase + i);
  if (linkCosts.size() >= DT_MAX_AREAS - kLinkCostAreaBase) return static_cast<uint8_t>(area);
  linkCosts.push_back(cost);
  return static_cast<uint8_t>(kLinkCostAreaBase + linkCosts.size() - 1);
}

// The link goes into its start tile's data (made again from the kept polygons).
int NavMeshWorld::Impl::AddLink(NavMeshLink& link) {
  LinkEntry e;
  e.link = &link;
  const Transform& t = link.transform();
  // The end points are fixed in world space here; moving the object later has no effect until
  // UpdateLink is called.
  Put(t.TransformPoint(link.startPoint), e.data.start);
  Put(t.TransformPoint(link.endPoint), e.data.end);
  // Never narrower than the agent radius, whatever width the link asks for.
  e.data.radius = std::max(link.width * 0.5f, settings.agentRadius);
  e.data.bidirectional = link.bidirectional;
  int area = link.area >= 0 && link.area < NavMesh::kMaskableAreas ? link.area : 0;
  e.data.detourArea = LinkArea(link.costModifier, area);
  // The flag comes from the original area, not the cost area, so area masks allow or forbid links
  // just as they do ground.
  e.data.flags = static_cast<uint16_t>(1u << area);
  int id = nextLinkId++;
  e.data.id = static_cast<uint32_t>(id);
  e.placed = TileOf(e.data.start, e.tile);
  links[id] = e;
  // Detour keeps links inside tile data, so the start tile is replaced. If there is no such tile
  // yet, the entry waits for the next install.
  if (e.placed && mesh)
    if (auto it = tiles.find(e.tile); it != tiles.end()) {
      RemoveTileData(e.tile);
      AddTileData(it->second);
    }
  return id;
}

void NavMeshWorld::Impl::RemoveLink(int id) {
  auto it = links.find(id);
  if (it == links.end()) return;
  // Copied because the entry is erased first; the tile made below then no longer includes it.
  LinkEntry e = it->second;
  links.erase(it);
  if (e.placed && mesh)
    if (auto t = tiles.find(e.tile); t != tiles.end()) {
      RemoveTileData(e.tile);
      AddTileData(t->second);
    }
}

NavMeshLink::~NavMeshLink() {
  // Covers a link destroyed while still registered; OnDisable has already zeroed the id otherwise.
  if (linkId_ && world_) world_->impl().RemoveLink(linkId_);
}

void NavMeshLink::OnEnable() {
  if (linkId_) return;
  // The world is remembered, so the link is later removed from where it was added even if another
  // world has become current.
  world_ = &NavMeshWorld::Current();
  linkId_ = world_->impl().AddLink(*this);
}

void NavMeshLink::OnDisable() {
  if (linkId_ && world_) world_->impl().RemoveLink(linkId_);
  linkId_ = 0;
  world_ = nullptr;
}

void NavMeshLink::OnDestroy() { OnDisable(); }

void NavMeshLink::UpdateLink() {
  if (!linkId_) return;
  // OnDisable clears world_, so it is saved to put the link back into the same world. The link
  // gets a new id.
  NavMeshWorld* w = world_;
  OnDisable();
  world_ = w;
  linkId_ = w->impl().AddLink(*this);
}

// ---------------------------------------------------------------------------------------------
// Queries

dtQueryFilter NavMeshWorld::Impl::Filter(int areaMask) const {
  dtQueryFilter f;
  // Bit i of the mask admits area i, because links carry the flag 1 << area. The mask is cut to
  // Detour's 16 flag bits, so -1 admits all of them.
  f.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xffffu));
  f.setExcludeFlags(0);
  // Costs are copied in, so a filter does not follow later changes.
  for (int i = 0; i < NavMesh::kAreaCount; ++i) f.setAreaCost(i, areaCosts[i]);
  for (size_t i = 0; i < linkCosts.size(); ++i) f.setAreaCost(kLinkCostAreaBase + static_cast<int>(i), linkCosts[i]);
  return f;
}

bool NavMeshWorld::Impl::Nearest(const Vector3& p, const float* ext, const dtQueryFilter& f, dtPolyRef& ref,
                                 Vector3& out) const {
  if (!query) return false;
  float c[3], nearest[3];
  Put(p, c);
  ref = 0;
  // Detour can succeed without finding a polygon, in which case ref stays 0, so both are checked.
  if (dtStatusFailed(query->findNearestPoly(c, ext, &f, &ref, nearest)) || !ref) return false;
  out = Get(nearest);
  return true;
}

namespace {
NavMeshWorld::Impl& NavImpl() { return NavMeshWorld::Current().impl(); }

// Where path ends are looked for around the given points.
void PathExtents(const NavMeshWorld::Impl& w, float ext[3]) {
  // Half sizes of the search box: an agent radius of 0.5 gives 1 sideways, a radius of 2 gives 4.
  float r = std::max(1.0f, 2 * w.settings.agentRadius);
  ext[0] = ext[2] = r;
  ext[1] = std::max(1.0f, w.settings.agentHeight);
}

int PolyMask(const dtNavMesh& mesh, dtPolyRef ref) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  // A reference to a tile that has since been replaced fails here and gives an empty mask.
  if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return 0;
  return poly->flags;
}
}  // namespace

bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  auto& w = NavImpl();
  if (!w.query || !(maxDistance > 0)) return false;
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref;
  Vector3 p;
  if (!w.Nearest(source, ext, w.Filter(areaMask), ref, p)) return false;
  float d = glm::length(p - source);
  // The search area is a box, so its corners lie beyond maxDistance. For 1, a point at (0.8, 0,
  // 0.8) is inside the box but about 1.13 away and is rejected.
  if (d > maxDistance) return false;
  hit.position = p;
  hit.normal = Vec3::up;
  hit.distance = d;
  hit.mask = PolyMask(*w.mesh, ref);
  hit.hit = true;
  return true;
}

bool NavMesh::CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path) {
  // Cleared before anything can fail, so a false result leaves no corners from an earlier query.
  path.ClearCorners();
  auto& w = NavImpl();
  if (!w.query) return false;
  dtQueryFilter f = w.Filter(areaMask);
  float ext[3];
  PathExtents(w, ext);
  dtPolyRef startRef, endRef;
  Vector3 start, end;
  // Both ends are moved onto the mesh, so the path may start and stop slightly off the given
  // points.
  if (!w.Nearest(source, ext, f, startRef, start) || !w.Nearest(target, ext, f, endRef, end)) return false;
  float s[3], e[3];
  Put(start, s);
  Put(end, e);
  // Scratch kept between queries (they run on the main thread): a path query allocates nothing.
  static thread_local std::vector<dtPolyRef> polys(kMaxPathPolys);
  static thread_local std::vector<float> corners(kMaxCorners * 3);
  int count = 0;
  if (dtStatusFailed(w.query->findPath(startRef, endRef, s, e, &f, polys.data(), &count, kMaxPathPolys)) || count == 0)
    return false;
  // When the target cannot be reached, Detour returns the way to the closest polygon it found, so
  // the last polygon tells the two cases apart.
  bool partial = polys[count - 1] != endRef;
  if (partial) {  // end at the nearest reachable point
    float closest[3];
    // Without this the straight path would aim for a point outside the polygons it may use.
    if (dtStatusSucceed(w.query->closestPointOnPoly(polys[count - 1], e, closest, nullptr))) std::copy(closest, closest + 3, e);
  }
  int n = 0;
  if (dtStatusFailed(w.query->findStraightPath(s, e, polys.data(), count, corners.data(), nullptr, nullptr, &n, kMaxCorners)))
    return false;
  for (int i = 0; i < n; ++i) path.corners.push_back(Get(&corners[i * 3]));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// Walks along the mesh surface towards target and returns true if an edge stops it. False means
// either a clear way or no start on the mesh; in the clear case hit.position is on the way's end
// at target, otherwise hit keeps its defaults.
bool NavMesh::Raycast(const Vector3& source, const Vector3& target, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  auto& w = NavImpl();
  if (!w.query) return false;
  dtQueryFilter f = w.Filter(areaMask);
  float ext[3];
  PathExtents(w, ext);
  dtPolyRef startRef;
  Vector3 start;
  if (!w.Nearest(source, ext, f, startRef, start)) return false;
  float s[3], e[3], normal[3] = {0, 0, 0}, t = 0;
  Put(start, s);
  Put(target, e);
  std::vector<dtPolyRef> visited(kMaxPathPolys);
  int count = 0;
  if (dtStatusFailed(w.query->raycast(startRef, s, e, &f, &t, normal, visited.data(), &count, kMaxPathPolys))) return false;
  // Detour gives t as a fraction of the way, and a huge value when nothing is hit. With 10 units
  // to go and t = 0.4, the walk ends after 4.
  bool blocked = t <= 1.0f;
  Vector3 p = blocked ? start + (target - start) * t : target;
  // The ray ignores height, so y is taken from the last polygon visited.
  if (count > 0) {  // the surface height where the walk ends
    float pp[3], h = 0;
    Put(p, pp);
    if (dtStatusSucceed(w.query->getPolyHeight(visited[count - 1], pp, &h))) p.y = h;
  }
  hit.position = p;
  hit.normal = blocked ? Get(normal) : Vector3(0);
  // Measured from the start point on the mesh, not from source.
  hit.distance = glm::length(p - start);
  hit.mask = count > 0 ? PolyMask(*w.mesh, visited[count - 1]) : 0;
  hit.hit = blocked;
  return blocked;
}

// Each polygon as a fan, wound clockwise seen from above.
NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavMeshTriangulation out;
  auto& w = NavImpl();
  if (!w.mesh) return out;
  const dtNavMesh& mesh = *w.mesh;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    // Unused tile slots have no header.
    if (!tile || !tile->header) continue;
    // Polygon indices count within their tile, so they are shifted by the vertices of the tiles
    // before it. Vertices on tile borders are not merged.
    int base = static_cast<int>(out.vertices.size());
    for (int v = 0; v < tile->header->vertCount; ++v) out.vertices.push_back(Get(&tile->verts[v * 3]));
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Links are stored as polygons too but have no surface.
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      // A polygon of n corners gives n - 2 triangles around its first corner, so five corners make
      // three.
      for (int k = 2; k < poly.vertCount; ++k) {
        int a = base + poly.verts[0], b = base + poly.verts[k - 1], c = base + poly.verts[k];
        Vector3 n = glm::cross(out.vertices[b] - out.vertices[a], out.vertices[c] - out.vertices[a]);
        if (n.y < 0) std::swap(b, c);
        out.indices.insert(out.indices.end(), {a, b, c});
        out.areas.push_back(poly.getArea());
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Crowd

int NavMeshWorld::Impl::FilterIndexFor(int areaMask) {
  // Agents with the same mask share a filter. When the 16 slots are used up, further masks fall
  // back to slot 0, which RebuildCrowd fills with AllAreas.
  for (size_t i = 0; i < crowdFilterMasks.size(); ++i)
    if (crowdFilterMasks[i] == areaMask) return static_cast<int>(i);
  if (!crowd || crowdFilterMasks.size() >= kMaxCrowdFilters) return 0;
  crowdFilterMasks.push_back(areaMask);
  int i = static_cast<int>(crowdFilterMasks.size() - 1);
  *crowd->getEditableFilter(i) = Filter(areaMask);
  return i;
}

dtCrowdAgentParams NavMeshWorld::Impl::ParamsFor(NavMeshAgent& a) {
  dtCrowdAgentParams p{};
  p.radius = a.radius();
  p.height = a.height();
  p.maxAcceleration = a.acceleration();
  // The full speed; stopping and braking are applied by the callers, which lower it afterwards.
  p.maxSpeed = a.speed();
  // Both ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and 15
  // along the path.
  p.collisionQueryRange = a.radius() * 12;
  p.pathOptimizationRange = a.radius() * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 3;
  p.queryFilterType = static_cast<unsigned char>(FilterIndexFor(a.areaMask()));
  p.userData = &a;
  return p;
}

void NavMeshWorld::Impl::RebuildCrowd() {
  // The indices refer to the old crowd and have to be given up before it is destroyed.
  for (NavMeshAgent* a : agents) Unplace(*a);
  crowd.reset();
  crowdFilterMasks.clear();
  if (!mesh) return;
  crowd.reset(dtAllocCrowd());
  // The second value is the largest agent radius the crowd expects: at least 2, and 2.4 for a
  // baked radius of 0.6.
  if (!crowd || !crowd->init(kMaxCrowdAgents, std::max(2.0f, settings.agentRadius * 4), mesh.get())) {
    crowd.reset();
    Log::Warning("navigation crowd could not be made");
    return;
  }
  // Has to be the first mask registered, so that it takes slot 0, the fallback.
  FilterIndexFor(NavMesh::AllAreas);
  for (NavMeshAgent* a : agents) {
    Place(*a);
    // The destination outlives the rebuild and is looked up again on the new mesh.
    if (NavAccess::HasDestination(*a)) a->SetDestination(NavAccess::Destination(*a));
  }
}

void NavMeshWorld::Impl::Place(NavMeshAgent& a) {
  auto* bk = a.backing();
  if (!crowd || bk->crowdIndex >= 0) return;
  dtPolyRef ref;
  Vector3 p;
  // An agent too far from the mesh stays registered, so the next full bake or a Warp can still
  // place it.
  if (!Nearest(a.transform().position(), crowd->getQueryHalfExtents(), Filter(a.areaMask()), ref, p)) {
    Log::Warning("NavMeshAgent \"" + a.gameObject().name() + "\" is not close enough to the navigation mesh");
    return;
  }
  dtCrowdAgentParams params = ParamsFor(a);
  float pos[3];
  Put(p, pos);
  bk->crowdIndex = crowd->addAgent(pos, &params);
  if (bk->crowdIndex < 0) Log::Warning("navigation crowd is full");
  if (bk->crowdIndex >= 0 && a.updatePosition) {
    a.transform().SetPosition(p);
    // Read back after the snap; otherwise the next step would take the snap for a move by hand and
    // warp the agent.
    bk->lastWritten = a.transform().position();
  }
}

// Does nothing for an agent that is not placed. The destination is left alone, which is what lets
// RebuildCrowd restore it.
void NavMeshWorld::Impl::Unplace(NavMeshAgent& a) {
  auto* bk = a.backing();
  if (!bk || bk->crowdIndex < 0) return;
  if (crowd) crowd->removeAgent(bk->crowdIndex);
  bk->crowdIndex = -1;
}

void NavMeshWorld::Impl::AddAgent(NavMeshAgent& a) {
  auto& bk = NavAccess::Of(a);
  // An existing backing means the agent is already registered, so it is not listed twice.
  if (bk) return;
  bk = std::make_unique<NavMeshAgent::Backing>();
  bk->world = owner;
  agents.push_back(&a);
  Place(a);
}

void NavMeshWorld::Impl::RemoveAgent(NavMeshAgent& a) {
  auto& bk = NavAccess::Of(a);
  if (!bk || bk->world != owner) return;
  // Unplace reads the crowd index from the backing, so it comes before the reset.
  Unplace(a);
  agents.erase(std::remove(agents.begin(), agents.end(), &a), agents.end());
  bk.reset();
}

namespace {
// Null unless the agent is registered, placed and has a crowd; the getters below turn that into
// their fallback values. The pointer should not be kept, as it goes with the crowd.
const dtCrowdAgent* CrowdAgentOf(const NavMeshAgent& a) {
  auto* bk = a.backing();
  if (!bk || bk->crowdIndex < 0 || !bk->world) return nullptr;
  auto& w = bk->world->impl();
  return w.crowd ? w.crowd->getAgent(bk->crowdIndex) : nullptr;
}

// Along the agent's known corners when they reach the end; Infinity otherwise.
float CornerDistance(const dtCrowdAgent& ag) {
  // A valid target with no corners left means the agent has arrived, so the distance is 0.
  if (ag.ncorners == 0) return ag.targetState == DT_CROWDAGENT_TARGET_VALID ? 0.0f : Mathf::Infinity;
  // The crowd knows just the next few corners. If the last of them is not the path's end, the rest
  // of the way is unknown.
  if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return Mathf::Infinity;
  // From the agent to the first corner, then corner to corner: 3 to the first and 4 more to the
  // end give 7.
  float d = glm::length(Get(ag.cornerVerts) - Get(ag.npos));
  for (int i = 1; i < ag.ncorners; ++i) d += glm::length(Get(&ag.cornerVerts[i * 3]) - Get(&ag.cornerVerts[(i - 1) * 3]));
  return d;
}
}  // namespace

// Moves every placed agent one frame: hand-made moves warp, arrival within the stopping
// distance holds the agent (path kept), then positions and facings go back to the Transforms.
void NavMeshWorld::Impl::StepAgents(float dt) {
  // No time passes in a paused frame, so nothing moves and hand-made moves are noticed later.
  if (!crowd || dt <= 0) return;
  std::vector<NavMeshAgent*> live;
  for (NavMeshAgent* a : agents) {
    auto* bk = a->backing();
    if (bk->crowdIndex < 0) continue;
    if (a->updatePosition && glm::length(a->transform().position() - bk->lastWritten) > kWarpDetect) {
      // Warp forgets the destination, so it is saved and requested again. If no mesh is near the
      // new spot, Warp changes nothing and the write-back below returns the object to its crowd
      // position.
      bool had = NavAccess::HasDestination(*a);
      Vector3 dest = NavAccess::Destination(*a);
      a->Warp(a->transform().position());
      if (had) a->SetDestination(dest);
      if (bk->crowdIndex < 0) continue;
    }
    const dtCrowdAgent* ag = crowd->getAgent(bk->crowdIndex);
    dtCrowdAgentParams params = ParamsFor(*a);
    float toStop = NavAccess::HasDestination(*a) && ag->targetState == DT_CROWDAGENT_TARGET_VALID
                       ? CornerDistance(*ag) - a->stoppingDistance()
                       : Mathf::Infinity;
    // Speed 0 holds the agent but keeps its path, so it moves on once it is released or the
    // stopping distance shrinks.
    if (a->isStopped() || toStop <= 0) params.maxSpeed = 0;
    else if (a->autoBraking())  // no faster than can still stop at the stopping distance
      params.maxSpeed = std::min(params.maxSpeed, std::sqrt(2 * a->acceleration() * toStop));
    crowd->updateAgentParameters(bk->crowdIndex, &params);
    live.push_back(a);
  }
  // The crowd moves everyone in one call, so parameters are set for all agents before it and
  // positions read after it.
  crowd->update(dt, nullptr);
  for (NavMeshAgent* a : live) {
    auto* bk = a->backing();
    if (bk->crowdIndex < 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(bk->crowdIndex);
    if (a->updatePosition) {
      a->transform().SetPosition(Get(ag->npos));
      bk->lastWritten = a->transform().position();
    }
    // Height is dropped so that slopes do not tilt the agent.
    Vector3 v(ag->vel[0], 0, ag->vel[2]);
    if (a->updateRotation && glm::length(v) > kTurnSpeed) {
      Quaternion goal = Quat::LookRotation(v);
      // Limits the turn for this frame: an angularSpeed of 120 with dt = 1/60 allows 2.
      a->transform().SetRotation(Quat::RotateTowards(a->transform().rotation(), goal, a->angularSpeed() * dt));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// NavMeshAgent

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() {
  // Keeps the world's list free of pointers to destroyed agents. After OnDisable the backing is
  // gone and this does nothing.
  if (backing_ && backing_->world) backing_->world->impl().RemoveAgent(*this);
}

// Joins the world that is current now; the backing remembers it for removal.
void NavMeshAgent::OnEnable() { NavMeshWorld::Current().impl().AddAgent(*this); }

void NavMeshAgent::OnDisable() {
  if (backing_ && backing_->world) backing_->world->impl().RemoveAgent(*this);
}

void NavMeshAgent::OnDestroy() { OnDisable(); }

namespace {
// Makes a changed setting count at once. An agent that is not placed gets its settings in Place
// instead.
void PushParams(NavMeshAgent& a) {
  auto* bk = a.backing();
  if (!bk || bk->crowdIndex < 0 || !bk->world) return;
  auto& w = bk->world->impl();
  dtCrowdAgentParams p = w.ParamsFor(a);
  // ParamsFor does not look at isStopped, so without this any setter would give a stopped agent
  // its speed back until the next step.
  if (a.isStopped()) p.maxSpeed = 0;
  w.crowd->updateAgentParameters(bk->crowdIndex, &p);
}
}  // namespace

void NavMeshAgent::SetSpeed(float s) {
  speed_ = std::max(0.0f, s);
  PushParams(*this);
}

void NavMeshAgent::SetAcceleration(float a) {
  acceleration_ = std::max(0.0f, a);
  PushParams(*this);
}

void NavMeshAgent::SetRadius(float r) {
  // Kept above zero, because the crowd's ranges are multiples of the radius.
  radius_ = std::max(0.01f, r);
  PushParams(*this);
}

void NavMeshAgent::SetHeight(float h) {
  height_ = std::max(0.01f, h);
  PushParams(*this);
}

void NavMeshAgent::SetAreaMask(int mask) {
  areaMask_ = mask;
  PushParams(*this);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
  // Holds the agent without dropping its target; clearing the flag lets it carry on.
  isStopped_ = stopped;
  PushParams(*this);
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  auto* bk = backing_.get();
  if (!bk || bk->crowdIndex < 0 || !bk->world) {
    Log::Warning("SetDestination needs an agent placed on a navigation mesh");
    return false;
  }
  auto& w = bk->world->impl();
  dtPolyRef ref;
  Vector3 p;
  // No mesh near the target, or a refused request, leaves the previous destination in force.
  if (!w.Nearest(target, w.crowd->getQueryHalfExtents(), w.Filter(areaMask_), ref, p)) return false;
  float pos[3];
  Put(p, pos);
  if (!w.crowd->requestMoveTarget(bk->crowdIndex, ref, pos)) return false;
  // Stores the point on the mesh, which can differ from target. The path itself is worked out
  // during later crowd updates; pathPending is true meanwhile.
  destination_ = p;
  hasDestination_ = true;
  return true;
}

void NavMeshAgent::ResetPath() {
  // Cleared even when the agent is not placed, so a later rebuild does not bring the old target
  // back.
  hasDestination_ = false;
  auto* bk = backing_.get();
  if (bk && bk->crowdIndex >= 0 && bk->world && bk->world->impl().crowd)
    bk->world->impl().crowd->resetMoveTarget(bk->crowdIndex);
}

bool NavMeshAgent::Warp(const Vector3& position) {
  auto* bk = backing_.get();
  if (!bk || !bk->world) return false;
  auto& w = bk->world->impl();
  if (!w.crowd) return false;
  dtPolyRef ref;
  Vector3 p;
  // Looked up before anything changes, so a failed warp leaves agent, path and Transform as they
  // were.
  if (!w.Nearest(position, w.crowd->getQueryHalfExtents(), w.Filter(areaMask_), ref, p)) return false;
  // Leaving and rejoining the crowd gives the agent a new path corridor at the new spot, so the
  // old destination is dropped.
  w.Unplace(*this);
  hasDestination_ = false;
  // Done even when updatePosition is off, unlike the snap in Place, which starts its search from
  // this position.
  transform().SetPosition(p);
  bk->lastWritten = transform().position();
  w.Place(*this);
  return bk->crowdIndex >= 0;
}

bool NavMeshAgent::pathPending() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  if (!ag) return false;
  // The three stages between a request and a usable path; false as well for an agent that is not
  // placed.
  return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::hasPath() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  return ag && hasDestination_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::isOnNavMesh() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavMeshAgent::isOnOffMeshLink() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  return ag && ag->state == DT_CROWDAGENT_STATE_OFFMESH;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  // Also invalid while a path is still being worked out, so check pathPending before taking it for
  // a failure.
  if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return NavMeshPathStatus::PathInvalid;
  return ag->partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

NavMeshPath NavMeshAgent::path() const {
  NavMeshPath out;
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return out;
  auto& w = backing_->world->impl();
  std::vector<float> corners(kMaxCorners * 3);
  int n = 0;
  const dtPathCorridor& c = ag->corridor;
  // Worked out anew from the agent's corridor, since the crowd itself keeps just the next few
  // corners. On failure the result has no corners.
  if (dtStatusFailed(w.query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), corners.data(),
                                               nullptr, nullptr, &n, kMaxCorners)))
    return out;
  for (int i = 0; i < n; ++i) out.corners.push_back(Get(&corners[i * 3]));
  out.status = pathStatus();
  return out;
}

// Infinity means unknown as well as no path: the end may lie beyond the corners the crowd holds.
// Code waiting for arrival should also check pathPending.
float NavMeshAgent::remainingDistance() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  if (!ag || !hasDestination_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return Mathf::Infinity;
  return CornerDistance(*ag);
}

Vector3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  return ag ? Get(ag->vel) : Vector3(0);
}

void NavMeshAgent::SetVelocity(const Vector3& v) {
  auto* bk = backing_.get();
  if (!CrowdAgentOf(*this)) return;
  dtCrowdAgent* ag = bk->world->impl().crowd->getEditableAgent(bk->crowdIndex);
  // Replaces the current velocity; the next crowd update steers on from it within the acceleration
  // limit.
  Put(v, ag->vel);
}

Vector3 NavMeshAgent::desiredVelocity() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  // nvel is the wanted velocity after obstacle avoidance, before the acceleration limit.
  return ag ? Get(ag->nvel) : Vector3(0);
}

Vector3 NavMeshAgent::nextPosition() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  // The crowd's own position, which moves on even when updatePosition is off and the Transform
  // stays behind.
  return ag ? Get(ag->npos) : transform().position();
}

Vector3 NavMeshAgent::steeringTarget() const {
  const dtCrowdAgent* ag = CrowdAgentOf(*this);
  if (!ag) return transform().position();
  // The next corner on the way, or the agent's own position when no corner is left.
  return ag->ncorners > 0 ? Get(ag->cornerVerts) : Get(ag->npos);
}

}  // namespace engine
