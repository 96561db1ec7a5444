// Bullet backing of voxel_collider.h. Sections: reading cells and faces; the concave shape that
// hands Bullet the faces inside a query box; the merged surface for the navmesh bake; the
// component; the world's voxel grids and the ray walk over them.
#include "engine/physics/voxel_collider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

// Face directions in the chunk mesher's order: up, down, left, right, forward, back.
constexpr int kDirCount = 6;
constexpr Vector3Int kDirs[kDirCount] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
enum Dir { kUp = 0, kDown, kLeft, kRight, kForward, kBack };
// Per direction: the axes of u and v (along the face) and of the normal.
struct DirAxes {
  int u, v, n;
};
constexpr DirAxes kAxes[kDirCount] = {{0, 2, 1}, {0, 2, 1}, {1, 2, 0}, {1, 2, 0}, {0, 1, 2}, {0, 1, 2}};
constexpr int kMaxRowBits = 64;

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Vector3Int ChunkOf(const Vector3Int& cell, int size) {
  return {FloorDiv(cell.x, size), FloorDiv(cell.y, size), FloorDiv(cell.z, size)};
}

// Corners P0, Pu, Puv, Pv of a w x h face rectangle starting at chunk-local cell `cell`, and the
// order its two triangles take them in (as the mesher winds render faces).
void FaceCorners(const Vector3Int& cell, int dir, int w, int h, Vector3 corner[4]) {
  const bool shift = dir == kUp || dir == kRight || dir == kForward;
  const Vector3 p0 = Vector3(cell + (shift ? kDirs[dir] : Vector3Int(0)));
  Vector3 u(0), v(0);
  u[kAxes[dir].u] = static_cast<float>(w);
  v[kAxes[dir].v] = static_cast<float>(h);
  corner[0] = p0;
  corner[1] = p0 + u;
  corner[2] = p0 + u + v;
  corner[3] = p0 + v;
}
// Triangles (0, b, 2) and (0, 2, d) of the corners above.
void FaceOrder(int dir, int& b, int& d) {
  const bool forwardWinding = dir == kRight || dir == kForward || dir == kDown;
  b = forwardWinding ? 1 : 3;
  d = forwardWinding ? 3 : 1;
}

// One chunk's cells and, across each side, the next chunk's (fetched on first need).
class ChunkReader {
 public:
  ChunkReader(const VoxelCellSource& source, const Vector3Int& coord)
      : source_(source), coord_(coord), size_(source.chunkSize()), own_(source.ChunkCells(coord)) {}

  bool empty() const { return !own_.cells; }
  int size() const { return size_; }
  int Index(int x, int y, int z) const { return (x * size_ + y) * size_ + z; }
  bool OwnSolid(int index) const { return own_.Solid(index); }

  // A chunk-local cell inside the chunk or just across one of its sides.
  bool Solid(const Vector3Int& p) const {
    int outside = -1;
    for (int a = 0; a < 3; ++a)
      if (p[a] < 0 || p[a] >= size_) outside = a;
    if (outside < 0) return own_.Solid(Index(p.x, p.y, p.z));
    const int side = outside * 2 + (p[outside] < 0 ? 0 : 1);
    if (!fetched_[side]) {
      Vector3Int next = coord_;
      next[outside] += p[outside] < 0 ? -1 : 1;
      sides_[side] = source_.ChunkCells(next);
      fetched_[side] = true;
    }
    const VoxelChunkCells& cells = sides_[side];
    if (!cells.cells) return false;
    Vector3Int q = p;
    q[outside] -= p[outside] < 0 ? -size_ : size_;
    return cells.Solid(Index(q.x, q.y, q.z));
  }

  // The face of solid cell `p` towards `dir` is there.
  bool Exposed(const Vector3Int& p, int index, int dir) const {
    const Vector3Int n = p + kDirs[dir];
    const int a = kAxes[dir].n;
    if (n[a] >= 0 && n[a] < size_)
      return !own_.Solid(index + (kDirs[dir].x * size_ + kDirs[dir].y) * size_ + kDirs[dir].z);
    return !Solid(n);
  }

 private:
  const VoxelCellSource& source_;
  Vector3Int coord_;
  int size_;
  VoxelChunkCells own_;
  mutable VoxelChunkCells sides_[kDirCount];
  mutable bool fetched_[kDirCount] = {};
};

// The faces of the chunk-local cells lo .. hi (inclusive) as rectangles: per direction and slice,
// bit rows along u, each row's first run grown over the next rows while they hold all of it (as
// the mesher merges). `emit(cell, dir, w, h)` gets the rectangle's first cell.
template <class Emit>
void ForEachFaceRect(const ChunkReader& cells, const Vector3Int& lo, const Vector3Int& hi, const Emit& emit) {
  auto exposed = [&](const Vector3Int& p, int dir) {
    const int index = cells.Index(p.x, p.y, p.z);
    return cells.OwnSolid(index) && cells.Exposed(p, index, dir);
  };
  uint64_t masks[kMaxRowBits];
  for (int dir = 0; dir < kDirCount; ++dir) {
    const DirAxes ax = kAxes[dir];
    const int uLo = lo[ax.u], width = hi[ax.u] - uLo + 1, vLo = lo[ax.v], rows = hi[ax.v] - vLo + 1;
    for (int d = lo[ax.n]; d <= hi[ax.n]; ++d) {
      Vector3Int p;
      p[ax.n] = d;
      if (width > kMaxRowBits || rows > kMaxRowBits) {  // no rows that wide: one rectangle per face
        for (int v = 0; v < rows; ++v)
          for (int u = 0; u < width; ++u) {
            p[ax.u] = uLo + u;
            p[ax.v] = vLo + v;
            if (exposed(p, dir)) emit(p, dir, 1, 1);
          }
        continue;
      }
      for (int v = 0; v < rows; ++v) {
        uint64_t row = 0;
        p[ax.v] = vLo + v;
        for (int u = 0; u < width; ++u) {
          p[ax.u] = uLo + u;
          if (exposed(p, dir)) row |= uint64_t{1} << u;
        }
        masks[v] = row;
      }
      for (int v = 0; v < rows; ++v)
        while (masks[v]) {
          const int u = std::countr_zero(masks[v]);
          const int w = std::countr_zero(~(masks[v] >> u));
          const uint64_t bits = (w == 64 ? ~uint64_t{0} : (uint64_t{1} << w) - 1) << u;
          int h = 1;
          while (v + h < rows && (masks[v + h] & bits) == bits) ++h;
          for (int dv = 0; dv < h; ++dv) masks[v + dv] &= ~bits;
          p[ax.u] = uLo + u;
          p[ax.v] = vLo + v;
          emit(p, dir, w, h);
        }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The concave shape: the chunk's faces inside the box Bullet asks about, merged into rectangles
// there (so a body lying across cells meets no inner edges), two triangles each.

class VoxelChunkShape final : public btConcaveShape {
 public:
  VoxelChunkShape(const VoxelCellSource& source, const Vector3Int& coord)
      : source_(source), coord_(coord), size_(static_cast<float>(source.chunkSize())) {
    // A concave type nothing in Bullet special-cases: contacts, sweeps and rays take the generic
    // processAllTriangles road.
    m_shapeType = kVoxelShapeType;
  }

  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override {
    constexpr float kSlack = 1e-4f;  // faces lying on the box's sides count
    const int n = static_cast<int>(size_);
    Vector3Int lo, hi;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::max(0, static_cast<int>(std::floor(std::max(-1.0f, aabbMin[a] - kSlack))));
      hi[a] = std::min(n - 1, static_cast<int>(std::floor(std::min(size_ + 1, aabbMax[a] + kSlack))));
      if (lo[a] > hi[a]) return;
    }
    ChunkReader cells(source_, coord_);
    if (cells.empty()) return;
    ForEachFaceRect(cells, lo, hi, [&](const Vector3Int& p, int dir, int w, int h) {
      Vector3 corner[4];
      FaceCorners(p, dir, w, h, corner);
      int b, d;
      FaceOrder(dir, b, d);
      const int id = (cells.Index(p.x, p.y, p.z) * kDirCount + dir) * 2;
      btVector3 tri[3] = {ToBt(corner[0]), ToBt(corner[b]), ToBt(corner[2])};
      callback->processTriangle(tri, 0, id);
      tri[1] = ToBt(corner[2]);
      tri[2] = ToBt(corner[d]);
      callback->processTriangle(tri, 0, id + 1);
    });
  }

  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    const btVector3 half(size_ * 0.5f, size_ * 0.5f, size_ * 0.5f);
    btTransformAabb(half, getMargin(), t * btTransform(btMatrix3x3::getIdentity(), half), aabbMin, aabbMax);
  }
  // Voxel colliders are unscaled.
  void setLocalScaling(const btVector3&) override {}
  const btVector3& getLocalScaling() const override { return scaling_; }
  void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
  const char* getName() const override { return "VoxelChunk"; }

 private:
  const VoxelCellSource& source_;
  Vector3Int coord_;
  float size_;
  btVector3 scaling_{1, 1, 1};
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Source and component

bool VoxelCellSource::IsSolid(const Vector3Int& cell) const {
  const int size = chunkSize();
  if (size <= 0) return false;
  const Vector3Int chunk = ChunkOf(cell, size);
  const VoxelChunkCells cells = ChunkCells(chunk);
  if (!cells.cells) return false;
  const Vector3Int p = cell - chunk * size;
  return cells.Solid((p.x * size + p.y) * size + p.z);
}

void VoxelCollider::SetCells(const VoxelCellSource* source, const Vector3Int& chunkCoord) {
  source_ = source;
  chunkCoord_ = chunkCoord;
  ShapeChanged();
}

// Contacts made against cells that are gone would hold bodies up: the pairs' algorithms go (and
// are made again at the next step), and the bodies around wake.
void VoxelCollider::CellsChanged() {
  Backing* bk = backing();
  if (!bk || !bk->world || !bk->object || !bk->object->getBroadphaseHandle()) return;
  PhysicsWorld::Impl& w = bk->world->impl();
  w.WakeAround(*bk->object);
  w.world->getPairCache()->cleanProxyFromPairs(bk->object->getBroadphaseHandle(), w.dispatcher.get());
}

void VoxelCollider::CollectSurface(std::vector<Vector3>& positions, std::vector<uint32_t>& indices) const {
  positions.clear();
  indices.clear();
  if (!source_ || source_->chunkSize() <= 0) return;
  ChunkReader cells(*source_, chunkCoord_);
  if (cells.empty()) return;
  ForEachFaceRect(cells, Vector3Int(0), Vector3Int(cells.size() - 1), [&](const Vector3Int& p, int dir, int w, int h) {
    Vector3 corner[4];
    FaceCorners(p, dir, w, h, corner);
    int b, d;
    FaceOrder(dir, b, d);
    const auto n = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), corner, corner + 4);
    indices.insert(indices.end(), {n, n + b, n + 2, n, n + 2, n + static_cast<uint32_t>(d)});
  });
}

// ---------------------------------------------------------------------------------------------
// The world's side: shapes and grids

std::unique_ptr<btCollisionShape> BuildVoxelShape(const VoxelCollider& c) {
  if (!c.source() || c.source()->chunkSize() <= 0) return nullptr;
  return std::make_unique<VoxelChunkShape>(*c.source(), c.chunkCoord());
}

btBroadphaseProxy* RayBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                              void* userPtr, int group, int mask, btDispatcher* dispatcher) {
  btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
  if (shapeType == kVoxelShapeType) return proxy;
  int slot = static_cast<int>(leaves_.size());
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    leaves_.push_back(nullptr);
  }
  leaves_[slot] = rayTree_.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
  static_cast<btCollisionObject*>(userPtr)->setUserIndex3(slot);
  return proxy;
}

btDbvtNode* RayBroadphase::Leaf(const btBroadphaseProxy* proxy) const {
  const int slot = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex3();
  if (slot < 0 || slot >= static_cast<int>(leaves_.size())) return nullptr;
  btDbvtNode* leaf = leaves_[slot];
  return leaf && leaf->data == proxy ? leaf : nullptr;
}

void RayBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  if (btDbvtNode* leaf = Leaf(proxy)) {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    rayTree_.remove(leaf);
    leaves_[o->getUserIndex3()] = nullptr;
    freeSlots_.push_back(o->getUserIndex3());
    o->setUserIndex3(-1);
  }
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void RayBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                            btDispatcher* dispatcher) {
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
  constexpr btScalar kMargin = 0.05f;  // as Bullet pads its own leaves: a body moving a little keeps its leaf
  if (btDbvtNode* leaf = Leaf(proxy)) {
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    rayTree_.update(leaf, volume, kMargin);
  }
}

void RayBroadphase::RayTestObjects(const btVector3& from, const btVector3& to,
                                   btCollisionWorld::RayResultCallback& cb) const {
  if (!rayTree_.m_root || (to - from).length2() == 0) return;
  struct Visit final : btDbvt::ICollide {
    btTransform fromT, toT;
    btCollisionWorld::RayResultCallback* cb;
    void Process(const btDbvtNode* leaf) override {
      if (cb->m_closestHitFraction == 0) return;
      auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (cb->needsCollision(proxy))
        btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), *cb);
    }
  } visit;
  visit.fromT.setIdentity();
  visit.fromT.setOrigin(from);
  visit.toT.setIdentity();
  visit.toT.setOrigin(to);
  visit.cb = &cb;
  const btVector3 d = (to - from).normalized();
  btVector3 inverse;
  unsigned signs[3];
  for (int a = 0; a < 3; ++a) {
    inverse[a] = d[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[a];
    signs[a] = inverse[a] < 0;
  }
  rayTree_.rayTestInternal(rayTree_.m_root, from, to, inverse, signs, d.dot(to - from), btVector3(0, 0, 0),
                           btVector3(0, 0, 0), stack_, visit);
}

void RegisterVoxel(PhysicsWorld::Impl& w, VoxelCollider& c) {
  VoxelGrid* grid = nullptr;
  for (auto& g : w.voxelGrids)
    if (g->source == c.source()) grid = g.get();
  if (!grid) {
    w.voxelGrids.push_back(std::make_unique<VoxelGrid>());
    grid = w.voxelGrids.back().get();
    grid->source = c.source();
  }
  const Vector3Int at = c.chunkCoord();
  if (grid->chunks.empty()) {
    grid->lo = grid->hi = at;
  } else {
    grid->lo = glm::min(grid->lo, at);
    grid->hi = glm::max(grid->hi, at);
  }
  grid->chunks[at] = &c;
  c.backing()->isVoxel = true;
}

void UnregisterVoxel(PhysicsWorld::Impl& w, VoxelCollider& c) {
  c.backing()->isVoxel = false;
  for (size_t i = 0; i < w.voxelGrids.size(); ++i) {
    VoxelGrid& g = *w.voxelGrids[i];
    if (g.source != c.source()) continue;
    auto it = g.chunks.find(c.chunkCoord());
    if (it != g.chunks.end() && it->second == &c) g.chunks.erase(it);
    if (g.chunks.empty()) w.voxelGrids.erase(w.voxelGrids.begin() + static_cast<std::ptrdiff_t>(i));
    else g.boundsDirty = true;
    return;
  }
}

namespace {

void RefreshBounds(VoxelGrid& g) {
  if (!g.boundsDirty) return;
  bool first = true;
  for (const auto& [at, c] : g.chunks) {
    g.lo = first ? at : glm::min(g.lo, at);
    g.hi = first ? at : glm::max(g.hi, at);
    first = false;
  }
  g.boundsDirty = false;
}

// A face the ray crosses: distance along the ray, the axis and the ray's step along it.
struct FaceCrossing {
  VoxelCollider* collider;
  float t;
  int axis, step;
};

// Walks the grid's cells along the ray (Amanatides and Woo), clipped to the chunks it holds,
// calling `visit` at every face of an accepted collider, nearest first, until it returns false.
// `shift` moves the start column by -1 on axes the ray runs along a cell boundary of (it lies
// between two columns whose faces both touch it).
template <class Accept, class Visit>
void WalkGrid(VoxelGrid& grid, const Vector3& o, const Vector3& d, float maxT, const Vector3Int& shift,
              const Accept& accept, const Visit& visit) {
  const VoxelCellSource& source = *grid.source;
  const int cs = source.chunkSize();
  if (cs <= 0 || grid.chunks.empty()) return;
  RefreshBounds(grid);
  const Vector3 lo = Vector3(grid.lo * cs), hi = Vector3((grid.hi + Vector3Int(1)) * cs);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float t0 = 0, t1 = maxT;
  int entry = -1;
  Vector3 inv(kInf);
  for (int a = 0; a < 3; ++a) {
    if (d[a] == 0) {
      if (o[a] < lo[a] || o[a] > hi[a]) return;
      continue;
    }
    inv[a] = 1.0f / d[a];
    float ta = (lo[a] - o[a]) * inv[a], tb = (hi[a] - o[a]) * inv[a];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      entry = a;
    }
    t1 = std::min(t1, tb);
  }
  if (t0 > t1) return;
  // The start cell: the one the ray runs into from its start (or, entering the chunks' box, the
  // cell just outside the side it enters by).
  const Vector3 p = entry >= 0 ? o + d * t0 : o;
  Vector3Int cell, step;
  for (int a = 0; a < 3; ++a) {
    step[a] = d[a] > 0 ? 1 : (d[a] < 0 ? -1 : 0);
    if (a == entry) cell[a] = d[a] > 0 ? static_cast<int>(lo[a]) - 1 : static_cast<int>(hi[a]);
    else if (d[a] > 0) cell[a] = static_cast<int>(std::floor(p[a]));
    else if (d[a] < 0) cell[a] = static_cast<int>(std::ceil(p[a])) - 1;
    else cell[a] = static_cast<int>(std::floor(p[a])) + shift[a];
  }
  Vector3Int chunk = ChunkOf(cell, cs);
  Vector3Int local = cell - chunk * cs;
  VoxelChunkCells cells = source.ChunkCells(chunk);
  VoxelCollider* owner = grid.Find(chunk);
  auto solidHere = [&] { return cells.cells && cells.Solid((local.x * cs + local.y) * cs + local.z); };
  bool wasSolid = solidHere();
  Vector3 next;
  for (int a = 0; a < 3; ++a) next[a] = step[a] == 0 ? kInf : (static_cast<float>(cell[a] + (step[a] > 0)) - o[a]) * inv[a];
  const float stopAt = t1 + 1e-3f;
  for (;;) {
    const int a = next.x <= next.y ? (next.x <= next.z ? 0 : 2) : (next.y <= next.z ? 1 : 2);
    const float t = next[a];
    if (!(t < maxT) || t > stopAt) return;
    VoxelCollider* before = owner;
    cell[a] += step[a];
    local[a] += step[a];
    if (local[a] < 0 || local[a] >= cs) {
      chunk[a] += step[a];
      local[a] -= step[a] * cs;
      cells = source.ChunkCells(chunk);
      owner = grid.Find(chunk);
    }
    next[a] = (static_cast<float>(cell[a] + (step[a] > 0)) - o[a]) * inv[a];
    const bool solid = solidHere();
    if (solid == wasSolid) continue;
    wasSolid = solid;
    // Entering solid: the face of the cell entered; leaving: the face of the cell left.
    VoxelCollider* c = solid ? owner : before;
    if (t > 0 && c && accept(c) && !visit(FaceCrossing{c, t, a, step[a]})) return;
  }
}

// Every start-column variant of the ray (more than one only along cell boundaries).
template <class Visit>
void WalkAll(const PhysicsWorld::Impl& w, const Vector3& o, const Vector3& d, float maxT,
             const PhysicsWorld::Impl::Filter& f, const Visit& visit) {
  Vector3Int boundary(0);
  for (int a = 0; a < 3; ++a) boundary[a] = d[a] == 0 && o[a] == std::floor(o[a]);
  auto accept = [&](const VoxelCollider* c) { return w.Accepts(c, f); };
  for (const auto& grid : w.voxelGrids)
    for (int variant = 0; variant < 8; ++variant) {
      Vector3Int shift(0);
      bool valid = true;
      for (int a = 0; a < 3; ++a)
        if (variant & (1 << a)) {
          valid &= boundary[a] != 0;
          shift[a] = -1;
        }
      if (valid) WalkGrid(*grid, o, d, maxT, shift, accept, visit);
    }
}

RaycastHit ToHit(const FaceCrossing& f, const Vector3& o, const Vector3& d) {
  RaycastHit h;
  h.collider = f.collider;
  h.distance = f.t;
  h.point = o + d * f.t;
  h.normal = Vector3(0);
  h.normal[f.axis] = static_cast<float>(-f.step);
  h.triangleIndex = -1;
  return h;
}

}  // namespace

bool VoxelRayClosest(const PhysicsWorld::Impl& w, const Vector3& o, const Vector3& d, float maxDistance,
                     const PhysicsWorld::Impl::Filter& f, RaycastHit& hit) {
  bool found = false;
  FaceCrossing best{nullptr, maxDistance, 0, 0};
  WalkAll(w, o, d, maxDistance, f, [&](const FaceCrossing& c) {
    if (c.t < best.t) {
      best = c;
      found = true;
    }
    return false;
  });
  if (found) hit = ToHit(best, o, d);
  return found;
}

void VoxelRayAll(const PhysicsWorld::Impl& w, const Vector3& o, const Vector3& d, float maxDistance,
                 const PhysicsWorld::Impl::Filter& f, std::vector<RaycastHit>& out) {
  const size_t first = out.size();
  WalkAll(w, o, d, maxDistance, f, [&](const FaceCrossing& c) {
    for (size_t i = first; i < out.size(); ++i)
      if (out[i].collider == c.collider) {
        if (c.t < out[i].distance) out[i] = ToHit(c, o, d);
        return true;
      }
    out.push_back(ToHit(c, o, d));
    return true;
  });
}

}  // namespace engine
