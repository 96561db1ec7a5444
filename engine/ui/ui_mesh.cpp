/*
 * Turns rectangles and polygons into screen-space triangles grouped into batches by texture.
 * AddQuad and AddPolygon map their corners through the current transform, and Emit clips them,
 * picks a batch and appends vertices and indices. SetTransform affects only shapes added after it.
 * Batches keep the order of submission, so later shapes can draw over earlier ones.
 */
#include "engine/ui/ui_mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct ClipPoint {
  Vector2 p, uv;
};

// Sutherland-Hodgman against one axis-aligned edge: keep points where sign * (p[axis] - limit) >= 0.
int ClipEdge(const ClipPoint* in, int n, ClipPoint* out, int axis, float limit, float sign) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const ClipPoint& a = in[i];
    const ClipPoint& b = in[(i + 1) % n];
    float da = sign * (a.p[axis] - limit), db = sign * (b.p[axis] - limit);
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0)) {
      // The two distances lie on opposite sides of the edge, so the divisor is never zero. With a
      // limit of 10, going from x = 4 to x = 16 gives -6 and 6, so t = 0.5 and the new point sits
      // at x = 10. Texture coordinates are cut at the same fraction.
      float t = da / (da - db);
      out[m++] = {a.p + (b.p - a.p) * t, a.uv + (b.uv - a.uv) * t};
    }
  }
  return m;
}

}  // namespace

// Empties the used batches but leaves them in the array, so Open can reuse them and their vertex
// storage. Only the first `count` entries are live; later ones are spares.
void UiDrawList::Clear() {
  for (size_t i = 0; i < count; ++i) {
    batches[i].texture.reset();
    batches[i].vertices.clear();
    batches[i].indices.clear();
  }
  count = 0;
}

UiBatch& UiDrawList::Open(const std::shared_ptr<Texture>& texture) {
  if (count == batches.size()) batches.emplace_back();
  UiBatch& b = batches[count++];
  b.texture = texture;
  return b;
}

size_t UiDrawList::vertexCount() const {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) n += batches[i].vertices.size();
  return n;
}

size_t UiDrawList::triangleCount() const {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) n += batches[i].indices.size() / 3;
  return n;
}

void UiMeshBuilder::SetTransform(const Matrix4x4& localToWorld, const UiView* worldView) {
  // The view is kept as a pointer, so it must outlive the shapes added with it. Null means world
  // coordinates already are screen coordinates.
  matrix_ = localToWorld;
  view_ = worldView;
}

Vector2 UiMeshBuilder::ToScreen(Vector2 local) const {
  Vector3 world = Vector3(matrix_ * Vector4(local, 0, 1));
  if (!view_) return Vector2(world);
  return view_->WorldToScreen(world);
}

void UiMeshBuilder::AddQuad(const Rect& local, const Rect& uv, const Color& color, bool snap) {
  Vector2 pos[4] = {{local.xMin(), local.yMin()}, {local.xMin(), local.yMax()},
                    {local.xMax(), local.yMax()}, {local.xMax(), local.yMin()}};
  Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
  Vector2 screen[4];
  for (int i = 0; i < 4; ++i) screen[i] = ToScreen(pos[i]);
  if (snap && !view_) {  // world-space text is not pixel-aligned
    // The whole quad moves by the first corner's rounding, which keeps its size: a corner at
    // (10.4, 20.7) shifts everything by (-0.4, 0.3).
    Vector2 shift = Vector2(std::round(screen[0].x), std::round(screen[0].y)) - screen[0];
    for (auto& s : screen) s += shift;
  }
  Emit(screen, uvs, 4, color);
}

void UiMeshBuilder::AddPolygon(const Vector2* positions, const Vector2* uvs, int count, const Color& color) {
  if (count < 3 || count > kMaxPolygon) return;
  Vector2 screen[kMaxPolygon];
  for (int i = 0; i < count; ++i) screen[i] = ToScreen(positions[i]);
  Emit(screen, uvs, count, color);
}

void UiMeshBuilder::Emit(const Vector2* screen, const Vector2* uvs, int count, const Color& color) {
  if (color.a <= 0 || !texture_) return;
  // Each clip edge adds at most one point.
  ClipPoint a[kMaxPolygon + 4], b[kMaxPolygon + 4];
  for (int i = 0; i < count; ++i) a[i] = {screen[i], uvs[i]};
  int n = count;
  if (clip_) {
    const Rect& c = *clip_;
    // Each pass reads one buffer and writes the other, so after four passes the result is back in
    // `a`, where the unclipped path leaves its points too.
    n = ClipEdge(a, n, b, 0, c.xMin(), 1);
    n = ClipEdge(b, n, a, 0, c.xMax(), -1);
    n = ClipEdge(a, n, b, 1, c.yMin(), 1);
    n = ClipEdge(b, n, a, 1, c.yMax(), -1);
    if (n < 3) return;
  }
  // Only the latest batch is considered, so textures A, B, A make three batches. Merging the two
  // A's would change the drawing order.
  if (out_.count == 0 || out_.Current().texture.get() != texture_->get()) out_.Open(*texture_);
  UiBatch& batch = out_.Current();
  auto base = static_cast<uint32_t>(batch.vertices.size());
  for (int i = 0; i < n; ++i) batch.vertices.push_back({a[i].p, a[i].uv, color});
  // Fans out from the first point, which needs a convex outline: five points give (0,1,2), (0,2,3)
  // and (0,3,4), each offset by `base`.
  for (int i = 1; i + 1 < n; ++i) {
    batch.indices.push_back(base);
    batch.indices.push_back(base + i);
    batch.indices.push_back(base + i + 1);
  }
}

}  // namespace engine
