/*
 * Turns a start cell, an end cell and an algorithm into a list of cells, and predicts the length
 * of that list without building it. CalculateLinePath and LinePathCellCount branch over the same
 * algorithms and share the helpers for distance, thin axis and sphere radius, so a change to one
 * shape has to be made in both functions. SampleLinePreview works on a finished path and thins it
 * for drawing.
 */
#include "world/voxel_line_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace voxel {
namespace {

using engine::Vector3Int;

float Distance(const Vector3Int& s, const Vector3Int& e) {
  const float dx = static_cast<float>(e.x - s.x), dy = static_cast<float>(e.y - s.y), dz = static_cast<float>(e.z - s.z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int Extent(const Vector3Int& s, const Vector3Int& e, int axis) { return std::abs(e[axis] - s[axis]); }

// Also true when the cells are equal, so callers that treat a single cell apart test s == e first.
bool FlatInTwoAxes(const Vector3Int& s, const Vector3Int& e) {
  return (Extent(s, e, 0) == 0) + (Extent(s, e, 1) == 0) + (Extent(s, e, 2) == 0) >= 2;
}

// The axis of the smallest extent; ties go to x, then y.
int ThinAxis(const Vector3Int& s, const Vector3Int& e) {
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (Extent(s, e, a) < Extent(s, e, axis)) axis = a;
  return axis;
}

int SphereRadius(const Vector3Int& s, const Vector3Int& e) {
  return static_cast<int>(std::nearbyint(Distance(s, e)));  // half to even
}

std::vector<Vector3Int> Improved(const Vector3Int& s, const Vector3Int& e) {
  if (s == e) return {s};
  // One step per started unit of length: (0,0,0) to (3,1,0) is 3.16 long, so n is 4 and five
  // points are sampled.
  const int n = static_cast<int>(std::ceil(Distance(s, e)));
  std::vector<Vector3Int> out;
  out.reserve(n + 1);
  for (int i = 0; i <= n; ++i) {
    const float t = std::clamp(static_cast<float>(i) / static_cast<float>(n), 0.0f, 1.0f);
    Vector3Int c;
    for (int a = 0; a < 3; ++a)
      c[a] = static_cast<int>(std::nearbyint(static_cast<float>(s[a]) + static_cast<float>(e[a] - s[a]) * t));
    // Neighbouring samples can round to the same cell. From (0,0,0) to (1,1,0) the middle sample
    // (0.5, 0.5, 0) rounds back to the start and is dropped.
    if (out.empty() || out.back() != c) out.push_back(c);
  }
  return out;
}

std::vector<Vector3Int> Manhattan(const Vector3Int& s, const Vector3Int& e) {
  std::vector<Vector3Int> out{s};
  Vector3Int c = s;
  for (int a = 0; a < 3; ++a) {
    const int step = e[a] > c[a] ? 1 : -1;
    while (c[a] != e[a]) {
      c[a] += step;
      out.push_back(c);
    }
  }
  return out;
}

std::vector<Vector3Int> Plane(const Vector3Int& s, const Vector3Int& e) {
  if (s == e) return {s};
  if (FlatInTwoAxes(s, e)) return Improved(s, e);
  const int thin = ThinAxis(s, e);
  // The two remaining axes in ascending order: thin x gives y and z, thin y gives x and z, thin z
  // gives x and y.
  const int outer = thin == 0 ? 1 : 0;
  const int inner = thin == 2 ? 1 : 2;
  std::vector<Vector3Int> out;
  out.reserve(static_cast<size_t>((Extent(s, e, outer) + 1) * (Extent(s, e, inner) + 1)));
  // The thin coordinate is never changed after this, so the whole face lies in the start's layer,
  // whatever the end's thin coordinate is.
  Vector3Int c = s;
  for (c[outer] = std::min(s[outer], e[outer]); c[outer] <= std::max(s[outer], e[outer]); ++c[outer])
    for (c[inner] = std::min(s[inner], e[inner]); c[inner] <= std::max(s[inner], e[inner]); ++c[inner])
      out.push_back(c);
  return out;
}

std::vector<Vector3Int> Sphere(const Vector3Int& s, const Vector3Int& e) {
  const float r = Distance(s, e);
  const int R = SphereRadius(s, e);
  if (R < 1) return {s};
  std::vector<Vector3Int> out;
  for (int x = -R; x <= R; ++x)
    for (int y = -R; y <= R; ++y)
      for (int z = -R; z <= R; ++z) {
        const Vector3Int c = s + Vector3Int(x, y, z);
        // The cube is sized by the rounded radius, but the cut uses the exact one: at distance
        // 1.41 the cube has 27 cells and the 8 corners, 1.73 away, fall out, leaving 19.
        if (Distance(s, c) <= r) out.push_back(c);
      }
  return out;
}

}  // namespace

std::vector<Vector3Int> CalculateLinePath(const Vector3Int& s, const Vector3Int& e, LineAlgorithm algorithm) {
  switch (algorithm) {
    case LineAlgorithm::Manhattan: return Manhattan(s, e);
    case LineAlgorithm::Plane: return Plane(s, e);
    case LineAlgorithm::Sphere: return Sphere(s, e);
    default: return Improved(s, e);
  }
}

int64_t LinePathCellCount(const Vector3Int& s, const Vector3Int& e, LineAlgorithm algorithm) {
  // Counts samples before duplicates are dropped, so it is an upper bound: (0,0,0) to (1,1,0)
  // gives 3 where the path has 2 cells.
  const auto improved = [&] { return s == e ? int64_t{1} : static_cast<int64_t>(std::ceil(Distance(s, e))) + 1; };
  switch (algorithm) {
    case LineAlgorithm::Manhattan:
      return int64_t{Extent(s, e, 0)} + Extent(s, e, 1) + Extent(s, e, 2) + 1;
    case LineAlgorithm::Plane: {
      if (s == e) return 1;
      if (FlatInTwoAxes(s, e)) return improved();
      const int thin = ThinAxis(s, e);
      const int outer = thin == 0 ? 1 : 0, inner = thin == 2 ? 1 : 2;
      // Widened to 64 bits before the product, because two long sides can exceed an int.
      return (int64_t{Extent(s, e, outer)} + 1) * (int64_t{Extent(s, e, inner)} + 1);
    }
    case LineAlgorithm::Sphere: {
      const int64_t side = 2 * int64_t{SphereRadius(s, e)} + 1;
      return side * side * side;
    }
    default: return improved();
  }
}

std::vector<engine::Vector3Int> SampleLinePreview(const std::vector<engine::Vector3Int>& path, int limit) {
  if (static_cast<int64_t>(path.size()) <= limit) return path;
  std::vector<engine::Vector3Int> out;
  out.reserve(static_cast<size_t>(limit));
  // With 250 cells and a limit of 100 the step is 2.5, giving indices 0, 2, 5 and so on up to 247;
  // the path's last cell is then not among them.
  const double step = static_cast<double>(path.size()) / limit;
  for (int i = 0; i < limit; ++i) out.push_back(path[static_cast<size_t>(std::floor(step * i))]);
  return out;
}

}  // namespace voxel
