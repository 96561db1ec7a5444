/*
 * Turns line segments into box-shaped bars by placing a unit box along each one. AppendCubeEdges
 * can supply the segments, AppendLineBars adds their geometry to streams the caller owns, and
 * CreateLineBarsMesh wraps such streams in a mesh.
 */
#include "engine/render/line_bars.h"

#include <cmath>

namespace engine {

namespace {

// The unit box's corners and faces, shared by every bar: copies, as a Mesh must not outlive the
// renderer's resources at exit.
struct BoxData {
  std::vector<Vector3> vertices;
  std::vector<uint32_t> triangles;
};

// Built on the first call and kept; the temporary mesh is released once its data is copied.
const BoxData& UnitBox() {
  static const BoxData box = [] {
    const auto mesh = Mesh::CreateBox({1, 1, 1});
    return BoxData{mesh->vertices(), mesh->GetTriangles(0)};
  }();
  return box;
}

}  // namespace

void AppendLineBars(std::span<const LineSegment> segments, float width, std::vector<Vector3>& vertices,
                    std::vector<uint32_t>& indices) {
  const BoxData& box = UnitBox();
  const std::vector<uint32_t>& tris = box.triangles;
  vertices.reserve(vertices.size() + segments.size() * box.vertices.size());
  indices.reserve(indices.size() + segments.size() * tris.size());
  for (const LineSegment& s : segments) {
    const Vector3 d = s.to - s.from;
    const float length = std::sqrt(glm::dot(d, d));
    // The bar's frame: along the segment, and two directions across it.
    const Vector3 along = length > 0 ? d / length : Vector3(1, 0, 0);
    // A helper nearly parallel to the segment would make the cross product vanish and its
    // normalisation fail, so steep segments use X instead of Y.
    const Vector3 helper = std::abs(along.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    const Vector3 across = glm::normalize(glm::cross(helper, along));
    // This operand order makes the frame a pure rotation; swapped, it would mirror the box and
    // turn its triangles inside out.
    const Vector3 up = glm::cross(across, along);
    const Vector3 centre = (s.from + s.to) * 0.5f;
    // Taken before the corners are added, so the indices also hold when the streams already
    // contain geometry.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (const Vector3& v : box.vertices)
      vertices.push_back(centre + along * (v.x * (length + width)) + across * (v.z * width) + up * (v.y * width));
    for (uint32_t t : tris) indices.push_back(base + t);
  }
}

std::shared_ptr<Mesh> CreateLineBarsMesh(std::span<const LineSegment> segments, float width) {
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;
  AppendLineBars(segments, width, vertices, indices);
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::span<const uint32_t>(indices), 0);
  return mesh;
}

void AppendCubeEdges(const Vector3& corner, float size, std::vector<LineSegment>& out) {
  for (int axis = 0; axis < 3; ++axis)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        Vector3 from = corner;
        // The two other axes each take 0 or size, giving four parallel edges per axis.
        from[(axis + 1) % 3] += static_cast<float>(a) * size;
        from[(axis + 2) % 3] += static_cast<float>(b) * size;
        Vector3 to = from;
        to[axis] += size;
        out.push_back({from, to});
      }
}

}  // namespace engine
