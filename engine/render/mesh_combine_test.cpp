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
  const std::vector<CombineInstance> pieces = {{parts, 1, moved}, {parts, 0, turned}, {parts, 7, moved}, {nullptr, 0}};
  const auto mesh = CombineMeshes(pieces, /*mergeSubMeshes=*/true, /*useMatrices=*/true);
  ASSERT_EQ(mesh->subMeshCount(), 1);
  ASSERT_EQ(mesh->vertexCount(), 6);
  EXPECT_EQ(mesh->vertices()[0], Vector3(15, 5, 5));
  EXPECT_EQ(mesh->colors()[0], (Color{0, 0, 1, 1}));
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
