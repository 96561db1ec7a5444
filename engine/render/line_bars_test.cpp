/*
 * Checks the line bars by measuring the finished geometry. ExpectBarAround takes one segment with
 * its slice of the mesh and compares extent, thickness and triangle direction with a unit box, so
 * the tests hold whatever winding CreateBox uses. The cube edges are checked by length, direction,
 * corners and distinctness.
 */
#include "engine/render/line_bars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace engine {
namespace {

// A bar around the segment: its corners on the bar's edges, half the width past both ends, and
// its triangles turned as the box's are.
void ExpectBarAround(const LineSegment& s, float width, std::span<const Vector3> v, std::span<const uint32_t> tris) {
  const Vector3 d = s.to - s.from;
  const float length = glm::length(d);
  const Vector3 along = length > 0 ? d / length : Vector3(1, 0, 0);
  float lo = 1e9f, hi = -1e9f;
  for (const Vector3& p : v) {
    const float t = glm::dot(p - s.from, along);
    lo = std::min(lo, t);
    hi = std::max(hi, t);
    // What is left after removing the part along the segment is the distance from its axis. For a
    // square bar of width 0.1 each corner lies 0.05 * sqrt(2), about 0.071, away.
    const Vector3 off = p - s.from - along * t;
    EXPECT_NEAR(glm::length(off), width / 2 * std::sqrt(2.0f), 1e-4f);  // on the bar's edges
  }
  EXPECT_NEAR(lo, -width / 2, 1e-4f);
  EXPECT_NEAR(hi, length + width / 2, 1e-4f);
  const Vector3 mid = (s.from + s.to) * 0.5f;
  // The box's fronts and the bar's agree: each triangle turns the same way to the centre.
  const auto box = Mesh::CreateBox({1, 1, 1});
  const std::vector<Vector3>& bv = box->vertices();
  const std::vector<uint32_t>& bt = box->GetTriangles(0);
  ASSERT_EQ(bt.size(), tris.size());
  for (size_t i = 0; i < tris.size(); i += 3) {
    const Vector3 a = v[tris[i]], b = v[tris[i + 1]], c = v[tris[i + 2]];
    // The sign of the normal against the direction from the middle tells whether a triangle faces
    // outwards; it must match that of the same triangle in the box.
    const Vector3 n = glm::cross(b - a, c - a);
    const Vector3 boxNormal = glm::cross(bv[bt[i + 1]] - bv[bt[i]], bv[bt[i + 2]] - bv[bt[i]]);
    const Vector3 boxCentre = (bv[bt[i]] + bv[bt[i + 1]] + bv[bt[i + 2]]) / 3.0f;
    EXPECT_EQ(glm::dot(n, (a + b + c) / 3.0f - mid) > 0, glm::dot(boxNormal, boxCentre) > 0) << "triangle " << i / 3;
  }
}

TEST(LineBars, EachSegmentIsABarOfTheWidthReachingPastItsEnds) {
  // One segment along X, one along Y that needs the other helper axis, a slanted one, and one of
  // no length.
  const std::vector<LineSegment> segments = {
      {{0, 0, 0}, {3, 0, 0}}, {{1, 1, 1}, {1, 4, 1}}, {{0, 0, 0}, {2, 2, -1}}, {{5, 5, 5}, {5, 5, 5}}};
  const float width = 0.1f;
  const auto mesh = CreateLineBarsMesh(segments, width);
  const size_t perBar = Mesh::CreateBox({1, 1, 1})->vertices().size();
  ASSERT_EQ(mesh->vertices().size(), segments.size() * perBar);
  ASSERT_TRUE(mesh->IsValid());
  const std::vector<uint32_t>& tris = mesh->GetTriangles(0);
  const size_t trisPerBar = tris.size() / segments.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<uint32_t> local;
    // Taking off the vertices of the bars before it turns mesh indices into indices within this
    // bar's slice.
    for (size_t k = 0; k < trisPerBar; ++k) local.push_back(tris[i * trisPerBar + k] - static_cast<uint32_t>(i * perBar));
    ExpectBarAround(segments[i], width, std::span(mesh->vertices()).subspan(i * perBar, perBar), local);
  }
}

TEST(LineBars, ACubeHasTwelveEdgesOfItsSizeAlongTheAxes) {
  std::vector<LineSegment> edges;
  AppendCubeEdges({1, 2, 3}, 2, edges);
  ASSERT_EQ(edges.size(), 12u);
  std::set<std::tuple<float, float, float, float, float, float>> distinct;
  for (const LineSegment& e : edges) {
    const Vector3 d = e.to - e.from;
    // Exact comparison works because these small whole numbers have no rounding in float.
    EXPECT_EQ(glm::length(d), 2.0f);
    EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1);
    for (const Vector3& p : {e.from, e.to})
      for (int a = 0; a < 3; ++a) EXPECT_TRUE(p[a] == Vector3(1, 2, 3)[a] || p[a] == Vector3(3, 4, 5)[a]);
    // A repeated edge would leave the set with fewer than 12 entries.
    distinct.insert({e.from.x, e.from.y, e.from.z, e.to.x, e.to.y, e.to.z});
  }
  EXPECT_EQ(distinct.size(), 12u);
}

}  // namespace
}  // namespace engine
