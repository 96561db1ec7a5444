// The line tool's paths, and the counts the cap is checked against before a path is computed.
#include "world/voxel_line_paths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voxel {
namespace {

using engine::Vector3Int;
using Path = std::vector<Vector3Int>;

// Order matters here: the vectors are compared element by element, from start to end.
TEST(LinePaths, ListTheirCellsInOrder) {
  struct Case {
    const char* what;
    LineAlgorithm algorithm;
    Vector3Int s, e;
    Path expected;
  } cases[] = {
      {"improved", LineAlgorithm::Improved, {0, 0, 0}, {3, 1, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}}},
      {"manhattan", LineAlgorithm::Manhattan, {0, 0, 0}, {2, -1, 1},
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, -1, 0}, {2, -1, 1}}},
      {"a flat plane is the improved line", LineAlgorithm::Plane, {0, 0, 0}, {5, 0, 0},
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CalculateLinePath(c.s, c.e, c.algorithm), c.expected);
    // Equality holds because no sample in these cases rounds to its predecessor; the improved
    // count is otherwise only an upper bound.
    EXPECT_EQ(LinePathCellCount(c.s, c.e, c.algorithm), static_cast<int64_t>(c.expected.size()));
  }
}

// The thin axis keeps the start's coordinate: an end at z = 1 still gives 4 x 4 cells, all at z =
// 0.
TEST(LinePaths, PlanesSpanTheFaceAcrossTheTwoLargestExtents) {
  const Path z = CalculateLinePath({0, 0, 0}, {3, 3, 1}, LineAlgorithm::Plane);
  ASSERT_EQ(z.size(), 16u);
  for (const Vector3Int& c : z) EXPECT_EQ(c.z, 0);
  EXPECT_EQ(z[1], Vector3Int(0, 1, 0));  // x outer, y inner

  const Path x = CalculateLinePath({0, 0, 0}, {2, 2, 5}, LineAlgorithm::Plane);  // x and y tie: x
  ASSERT_EQ(x.size(), 18u);
  // With x thin, y is the outer loop and z the inner one with six cells per row, so index 7 is (0,
  // 1, 1).
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], Vector3Int(0, static_cast<int>(i) / 6, static_cast<int>(i) % 6));
  EXPECT_EQ(LinePathCellCount({0, 0, 0}, {2, 2, 5}, LineAlgorithm::Plane), 18);
  // Only counted, never built: y is thin with extent 7, which leaves 181 cells along x and along
  // z.
  EXPECT_EQ(LinePathCellCount({0, 0, 0}, {180, 7, 180}, LineAlgorithm::Plane), 181 * 181);
}

TEST(LinePaths, SpheresHoldTheCellsWithinTheEndsDistance) {
  struct Case {
    Vector3Int e;
    size_t cells;
    int64_t counted;
  } cases[] = {{{1, 0, 0}, 7, 27}, {{1, 1, 0}, 19, 27}, {{1, 1, 1}, 27, 125}, {{2, 0, 0}, 33, 125}, {{3, 0, 0}, 123, 343}};
  // A start away from the origin, with a negative coordinate, shows that the ball is built around
  // the start.
  const Vector3Int s{4, -2, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    const Path ball = CalculateLinePath(s, s + c.e, LineAlgorithm::Sphere);
    EXPECT_EQ(ball.size(), c.cells);
    EXPECT_EQ(LinePathCellCount(s, s + c.e, LineAlgorithm::Sphere), c.counted);
    // 3 is the largest radius among the cases, so this is a common outer bound and not a tight one
    // for the smaller balls.
    for (const Vector3Int& p : ball) EXPECT_LE(std::abs(p.x - s.x), 3);
  }
}

// Zero length is the edge case of every algorithm: the improved line would otherwise divide by n =
// 0.
TEST(LinePaths, AStartEqualToTheEndIsOneCell) {
  for (LineAlgorithm a : {LineAlgorithm::Improved, LineAlgorithm::Manhattan, LineAlgorithm::Plane, LineAlgorithm::Sphere}) {
    SCOPED_TRACE(static_cast<int>(a));
    EXPECT_EQ(CalculateLinePath({3, 4, 5}, {3, 4, 5}, a), (Path{{3, 4, 5}}));
    EXPECT_EQ(LinePathCellCount({3, 4, 5}, {3, 4, 5}, a), 1);
  }
}

}  // namespace
}  // namespace voxel
