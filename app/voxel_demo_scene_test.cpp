/*
 * Builds the demo in a headless app and checks that the world is filled, meshed and lit, and that
 * holding W moves the main camera.
 */
#include "app/voxel_demo_scene.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"
#include "world/simple_voxel_system.h"

namespace app {
namespace {

using namespace engine;

TEST(VoxelDemo, BuildsAMeshedLitWorldAndTheCameraFlies) {
  HeadlessApp app;
  BuildVoxelDemoScene(app.scene());
  auto* world = app.scene().FindObjectOfType<SimpleVoxelSystem>();
  ASSERT_NE(world, nullptr);
  // The floor alone has 50 x 50 = 2500 cells, so at least one cell has to come from the
  // structures.
  EXPECT_GT(world->GetVoxelCount(), 2500);
  float brightest = 0;
  int drawn = 0;
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) {
    if (chunk->mesh().vertexCount() > 0) ++drawn;
    for (const engine::PackedVoxelVertex& v : chunk->mesh().packedVoxelVertices())
      brightest = std::max(brightest, engine::Unpack(v).light.x);
  }
  // Each chunk the world counts must have vertices; one left out of the rebuild would make the
  // numbers differ.
  EXPECT_EQ(drawn, world->GetChunkCount());
  EXPECT_GT(brightest, 0.5f);  // the lamps light their neighbourhood

  Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  const Vector3 start = camera->transform().position();
  app.input().PressKey(KeyCode::W);
  app.StepSeconds(1);
  app.input().ReleaseKey(KeyCode::W);
  EXPECT_GT(Vec3::Distance(camera->transform().position(), start), 5.0f);
}

}  // namespace
}  // namespace app
