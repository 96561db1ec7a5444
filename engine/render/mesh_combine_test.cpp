/*
 * Builds small meshes by hand, combines them and checks the result against positions and indices
 * that can be worked out on paper. CombineMeshes is tried on float streams with its merge and
 * matrix flags on and off, past the 16-bit index limit, and on a packed source that it turns into
 * floats. CombinePackedVoxelMeshes is tried on groups of packed pieces, where it either keeps the
 * packed layout or returns null. Vertices are expected in piece order, with each piece's indices
 * rebased onto its first output vertex.
 */
#include "engine/render/mesh_combine.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Two triangles in two sub-meshes over six vertices, each sub-mesh using three of them.
std::shared_ptr<const Mesh> TwoParts() {
  auto m = std::make_shared<Mesh>();
  m->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}});
  m->SetNormals(std::vector<Vector3>(6, Vector3(0, 0, 1)));
  m->SetColors({Color{1, 0, 0, 1}, Color{1, 0, 0, 1}, Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, Color{0, 0, 1, 1},
                Color{0, 0, 1, 1}});
  const std::vector<uint32_t> first = {0, 1, 2}, second = {3, 4, 5};
  m->SetTriangles(std::span<const uint32_t>(first), 0);
  m->SetTriangles(std::span<const uint32_t>(second), 1);
  return m;
}

TEST(MeshCombine, MergedPiecesTakeTheirTransformsAndOnlyTheVerticesTheyUse) {
  const auto parts = TwoParts();
  const Matrix4x4 moved = glm::translate(Matrix4x4(1.0f), Vector3(10, 0, 0));
  const Matrix4x4 turned = glm::rotate(Matrix4x4(1.0f), glm::radians(90.0f), Vector3(0, 1, 0));
  // The last two pieces must add nothing: one names sub-mesh 7 of a mesh that has two, the other
  // has no mesh. The first takes sub-mesh 1, so source vertices 3..5 become output vertices 0..2.
  const std::vector<CombineInstance> pieces = {{parts, 1, moved}, {parts, 0, turned}, {parts, 7, moved}, {nullptr, 0}};
  const auto mesh = CombineMeshes(pieces, /*mergeSubMeshes=*/true, /*useMatrices=*/true);
  ASSERT_EQ(mesh->subMeshCount(), 1);
  ASSERT_EQ(mesh->vertexCount(), 6);
  EXPECT_EQ(mesh->vertices()[0], Vector3(15, 5, 5));
  EXPECT_EQ(mesh->colors()[0], (Color{0, 0, 1, 1}));
  // A quarter turn leaves rounding errors in the matrix, so turned values get a tolerance, while
  // moves by whole numbers are compared exactly.
  EXPECT_LT(glm::distance(mesh->vertices()[4], Vector3(0, 0, -1)), 1e-5f);  // (1, 0, 0) turned about y
  EXPECT_LT(glm::distance(mesh->normals()[3], Vector3(1, 0, 0)), 1e-5f);    // +z turned about y
  EXPECT_EQ(mesh->GetTriangles(0), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(mesh->IsValid());
  EXPECT_EQ(mesh->bounds().max().x, 16.0f);  // (6, 5, 5) moved
}

TEST(MeshCombine, UnmergedPiecesKeepASubMeshEachAndTheirOwnPositions) {
  const auto parts = TwoParts();
  auto bare = std::make_shared<Mesh>();  // no normals or colours: the defaults fill in
  bare->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  const std::vector<uint32_t> tri = {0, 1, 2};
  bare->SetTriangles(std::span<const uint32_t>(tri), 0);
  const Matrix4x4 moved = glm::translate(Matrix4x4(1.0f), Vector3(10, 0, 0));
  const std::vector<CombineInstance> pieces = {{parts, 0, moved}, {bare, 0, moved}, {parts, 1, moved}};
  // With useMatrices off the move by 10 is ignored, so vertex 0 stays at the origin. Three
  // vertices a piece put the pieces' first vertices at 0, 3 and 6.
  const auto mesh = CombineMeshes(pieces, /*mergeSubMeshes=*/false, /*useMatrices=*/false);
  ASSERT_EQ(mesh->subMeshCount(), 3);
  EXPECT_EQ(mesh->vertices()[0], Vector3(0, 0, 0));
  EXPECT_EQ(mesh->GetTriangles(1), (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_EQ(mesh->GetTriangles(2), (std::vector<uint32_t>{6, 7, 8}));
  EXPECT_EQ(mesh->colors()[3], Color::white());
  EXPECT_EQ(mesh->normals()[3], Vector3(0));
  EXPECT_TRUE(mesh->IsValid());
}

TEST(MeshCombine, PastSixtyFiveThousandVerticesTheIndicesAreThirtyTwoBit) {
  const auto box = std::shared_ptr<const Mesh>(Mesh::CreateBox({1, 1, 1}));
  std::vector<CombineInstance> pieces;
  // The division rounds down, so one more copy always passes the limit: a 24-vertex mesh would
  // give 65000 / 24 + 1 = 2709 copies and 65016 vertices.
  const int copies = Mesh::kMax16BitVertices / box->vertexCount() + 1;
  for (int i = 0; i < copies; ++i) pieces.push_back({box, 0, glm::translate(Matrix4x4(1.0f), Vector3(i * 2.0f, 0, 0))});
  const auto mesh = CombineMeshes(pieces, true, true);
  EXPECT_EQ(mesh->vertexCount(), copies * box->vertexCount());
  EXPECT_EQ(mesh->indexFormat(), IndexFormat::UInt32);
  const std::vector<uint32_t>& tris = mesh->GetTriangles(0);
  EXPECT_EQ(tris.back(), static_cast<uint32_t>(mesh->vertexCount() - 1));
  EXPECT_TRUE(mesh->IsValid());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A packed quad at chunk-local (1, 2, 3) .. (2, 3, 3) facing -z, with some AO and light.
std::shared_ptr<const Mesh> PackedQuad() {
  std::vector<PackedVoxelVertex> v;
  // The corners run clockwise seen from the -z side, which makes that side the front.
  for (auto [x, y] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}, std::pair{2, 2}})
    v.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), 3, PackedVoxelVertex::NormalAo(VoxelFace::NegZ, 2),
                 0, 0, {0x3C00, 0, 0}});
  std::vector<std::vector<uint16_t>> lists16 = {{0, 1, 2, 0, 2, 3}};
  std::vector<std::vector<uint32_t>> lists32;
  auto m = std::make_shared<Mesh>();
  // Four vertices call for 16-bit indices, so lists16 supplies the sub-mesh and lists32 is passed
  // empty.
  m->SwapPackedVoxelVertices(v, lists16, lists32);
  return m;
}

TEST(MeshCombine, PackedPiecesStayPackedMovedByWholeCells) {
  const auto quad = PackedQuad();
  // Each group becomes one sub-mesh. The first holds two quads and the second one, so their
  // vertices start at 0 and 8.
  const std::vector<std::vector<PackedVoxelPiece>> groups = {{{quad, 0, {0, 0, 0}}, {quad, 0, {16, 0, 32}}},
                                                            {{quad, 0, {200, 0, 0}}}};
  const auto mesh = CombinePackedVoxelMeshes(groups);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(mesh->hasPackedVoxelVertices());
  ASSERT_EQ(mesh->subMeshCount(), 2);
  ASSERT_EQ(mesh->vertexCount(), 12);
  // Vertex 4 is the first corner of the second quad: (1, 2, 3) + (16, 0, 32) = (17, 2, 35).
  const VoxelVertex moved = Unpack(mesh->packedVoxelVertices()[4]);
  EXPECT_EQ(moved.position, Vector3(17, 2, 35));
  EXPECT_EQ(moved.normal, Vector3(0, 0, -1));
  EXPECT_EQ(moved.aoCount, 2);
  EXPECT_EQ(moved.light, Vector3(1, 0, 0));
  EXPECT_EQ(mesh->GetTriangles(1), (std::vector<uint32_t>{8, 9, 10, 8, 10, 11}));
  // Past the packed range, or a float piece among packed ones: none.
  const std::vector<std::vector<PackedVoxelPiece>> far = {{{quad, 0, {254, 0, 0}}}};
  EXPECT_EQ(CombinePackedVoxelMeshes(far), nullptr);
  const std::vector<std::vector<PackedVoxelPiece>> mixed = {{{quad, 0, {0, 0, 0}}, {TwoParts(), 0, {0, 0, 0}}}};
  EXPECT_EQ(CombinePackedVoxelMeshes(mixed), nullptr);
}

TEST(MeshCombine, APackedPieceGivesFloatStreamsTheirPositionsNormalsAndUVs) {
  const std::vector<CombineInstance> pieces = {{PackedQuad(), 0, glm::translate(Matrix4x4(1.0f), Vector3(16, 0, 0))}};
  const auto mesh = CombineMeshes(pieces, true, true);
  ASSERT_FALSE(mesh->hasPackedVoxelVertices());
  ASSERT_EQ(mesh->vertexCount(), 4);
  // Corner 2 is (2, 3, 3) in the packed source, and the matrix adds 16 to x.
  EXPECT_EQ(mesh->vertices()[2], Vector3(18, 3, 3));
  EXPECT_EQ(mesh->normals()[2], Vector3(0, 0, -1));
  EXPECT_TRUE(mesh->IsValid());
}

}  // namespace
}  // namespace engine
