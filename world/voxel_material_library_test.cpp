/*
 * Checks the palette reader on the authored asset file, on a small inline palette and on malformed
 * texts. The first test depends on the content of the assets folder, so editing the palette can
 * break it without any change to the code. The other two parse literals and need no file.
 */
#include "world/voxel_material_library.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace voxel {
namespace {

TEST(VoxelMaterialLibrary, TheAuthoredPaletteHasGlassLightsAndARoadPoint) {
  auto library = LoadVoxelMaterialLibrary();
  ASSERT_TRUE(library) << library.error();
  const VoxelMaterialLibrary& lib = **library;
  EXPECT_GE(lib.size(), 30);
  int glass = 0, emissive = 0, road = 0;
  for (int i = 0; i < lib.size(); ++i) {
    const VoxelMaterialInfo* m = lib.Find(i);
    // The format allows holes, but the authored palette must have none, and each entry needs a
    // name and a render material.
    ASSERT_NE(m, nullptr) << i;
    EXPECT_FALSE(m->displayName.empty()) << i;
    EXPECT_TRUE(m->material) << i;
    glass += m->isGlass;
    emissive += m->isEmissive;
    road += m->voxelType == VoxelType::RoadPoint;
  }
  EXPECT_GE(glass, 1);
  EXPECT_GE(emissive, 1);
  // Exactly one, unlike glass and lights, where more are welcome.
  EXPECT_EQ(road, 1);
  // The ground is laid with material 0: an opaque, ordinary one.
  EXPECT_FALSE(lib.Find(0)->isGlass || lib.Find(0)->isEmissive || lib.IsRoadPoint(0));
}

TEST(VoxelMaterialLibrary, FieldsAndHolesAreReadAsWritten) {
  auto lib = ParseVoxelMaterialLibrary(R"({"materials": [
    {"displayName": "灯", "isEmissive": true, "emissionColor": [1, 0.5, 0.25], "emissionIntensity": 2,
     "selfBrightness": 3, "material": {"color": [0.1, 0.2, 0.3, 0.4], "maxBrightness": 1.5}},
    null,
    {"displayName": "路点", "voxelType": 1, "customPrefabPosition": [0, 0.5, 0]}]})");
  ASSERT_TRUE(lib) << lib.error();
  ASSERT_EQ(lib->size(), 3);
  const VoxelMaterialInfo* lamp = lib->Find(0);
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(lamp->isEmissive);
  // Written with three components, so alpha is filled in as 1.
  EXPECT_EQ(lamp->emissionColor, engine::Color(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(lamp->emissionIntensity, 2.0f);
  EXPECT_EQ(lamp->selfBrightness, 3.0f);
  ASSERT_TRUE(lamp->material);
  EXPECT_EQ(lamp->material->color.a, 0.4f);
  EXPECT_EQ(lamp->material->maxBrightness, std::optional<float>(1.5f));
  // The null entry is found as nullptr but keeps index 1, which is why the road point is still at
  // 2.
  EXPECT_EQ(lib->Find(1), nullptr);
  EXPECT_TRUE(lib->IsRoadPoint(2));
  // Without a "material" key the entry exists but has no render material.
  EXPECT_FALSE(lib->Find(2)->material);
  EXPECT_EQ(lib->Find(2)->customPrefabPosition, engine::Vector3(0, 0.5f, 0));
}

// Each text breaks a different rule: the syntax, the top-level key, a field's type, the voxelType
// range, the prefab lookup, the colour length and the entry's own type.
TEST(VoxelMaterialLibrary, MalformedPalettesAreRefused) {
  const char* cases[] = {
      "not json",
      R"({"list": []})",
      R"({"materials": [{"isGlass": "yes"}]})",
      R"({"materials": [{"voxelType": 5}]})",
      R"({"materials": [{"customPrefab": "no such prefab"}]})",
      R"({"materials": [{"emissionColor": [1, 2]}]})",
      R"({"materials": [3]})",
  };
  // The echo is off only while the refusals run and is switched on again for the tests that
  // follow.
  engine::Log::SetEcho(false);
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseVoxelMaterialLibrary(text));
  }
  engine::Log::SetEcho(true);
}

}  // namespace
}  // namespace voxel
