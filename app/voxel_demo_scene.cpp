/*
 * Builds the voxel demo: light, sky and camera come first, then a voxel world that the structure
 * functions fill through one shared Builder. The floor takes the layer y = 0 and the structures
 * stand on it from y = 1. Cells are written without meshing, so RebuildAllChunks has to follow the
 * last structure. Within a structure the order counts too, because windows and doorways are put
 * into walls that already stand. MeshingToggles joins the world's own object at the end and starts
 * a new meshing from the keys.
 */
#include "app/voxel_demo_scene.h"

#include <algorithm>

#include "app/flying_camera.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/components.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_material_library.h"

namespace app {

using namespace engine;

namespace {

// Indices in assets/data/voxel_materials.json.
enum Palette {
  // These values are tied to the order of the entries in the JSON file: moving an entry there
  // changes the materials here without any compile error.
  kGrass = 0, kDirt = 1, kStone = 2, kSand = 3, kPlanks = 5, kLog = 6, kBrick = 7, kConcrete = 8, kWhite = 9,
  kRed = 11, kBlue = 16, kPurple = 17, kDarkGray = 21, kGlass = 24, kBlueGlass = 25, kLamp = 27, kBlueLamp = 28,
  kLava = 30, kRoadPoint = 31,
};

// G switches greedy meshing (the game's "highQuality" setting is its inverse), O ambient
// occlusion; the world is meshed again, within the frame's work budget.
class MeshingToggles : public Component {
 public:
  // Both keys in the same frame flip both settings but start one rebuild. The greedy setting is
  // shared through UiControl and outlasts this world, while the occlusion flag belongs to the
  // world.
  void Update() override {
    const bool greedy = Input::GetKeyDown(KeyCode::G), ao = Input::GetKeyDown(KeyCode::O);
    if (!greedy && !ao) return;
    // Used unchecked below, so this component has to sit on the object that holds the
    // SimpleVoxelSystem.
    auto* world = GetComponent<SimpleVoxelSystem>();
    if (greedy) UiControl::greedyMeshingEnabled = !UiControl::greedyMeshingEnabled;
    if (ao) world->enableVertexAO = !world->enableVertexAO;
    world->StartRoutine(world->RebuildAllChunksWithinBudget());
    Log::Info(Format("合并网格: {0}, 顶点AO: {1}", UiControl::greedyMeshingEnabled, world->enableVertexAO));
  }
};

// Writes cells straight into their chunks; the world is meshed once at the end.
class Builder {
 public:
  explicit Builder(SimpleVoxelSystem& world) : world_(world) {}

  void Set(int x, int y, int z, int m) {
    world_.SetVoxelRaw({x, y, z}, m);
  }
  // Since both corners count, {13, 0, 12} to {16, 0, 15} fills 4 x 1 x 4 = 16 cells. A corner pair
  // with hi below lo on some axis writes nothing.
  void Box(Vector3Int lo, Vector3Int hi, int m) {  // inclusive
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z) Set(x, y, z, m);
  }
  // Four walls of a box, one cell thick.
  void Walls(Vector3Int lo, Vector3Int hi, int m) {
    // Only x and z are tested, so the box stays open at top and bottom. A plan of 10 x 9 cells
    // gives a ring of 34 cells in each layer.
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z)
          if (x == lo.x || x == hi.x || z == lo.z || z == hi.z) Set(x, y, z, m);
  }
  // Empties the cells of a box, both corners included. The chunk is looked up for each cell, so
  // the box may cross chunk borders, and cells without a chunk are passed over.
  void Clear(Vector3Int lo, Vector3Int hi) {
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z)
          if (SimpleVoxelChunk* c = world_.FindChunk(world_.GetChunkCoord({x, y, z})))
            c->RemoveVoxel(world_.GetLocalPos({x, y, z}));
  }

 private:
  SimpleVoxelSystem& world_;
};

// The upper edge is left out: half = 25 runs from -25 to 24, which is 50 cells a side.
void BuildFloor(Builder& b, int half) {
  for (int x = -half; x < half; ++x)
    for (int z = -half; z < half; ++z) {
      // The hash depends on the position alone, so the dirt patches lie in the same places on
      // every run, about one cell in 19. Cell (0, 0) hashes to 0 and is dirt.
      const unsigned hash = static_cast<unsigned>(x * 73856093) ^ static_cast<unsigned>(z * 19349663);
      b.Set(x, 0, z, hash % 19 == 0 ? kDirt : kGrass);
    }
  b.Box({13, 0, 12}, {16, 0, 15}, kLava);  // a lava pool glowing on its own
}

// A brick house with glass windows, a doorway, a plank roof and a lamp inside.
void BuildHouse(Builder& b) {
  b.Walls({-15, 1, -6}, {-6, 5, 2}, kBrick);
  // Opens the wall at z = 2 over two cells of width and three of height; it must come after Walls,
  // which would close it again.
  b.Clear({-11, 1, 2}, {-10, 3, 2});  // doorway
  for (int z : {-4, -1}) b.Box({-15, 2, z}, {-15, 3, z + 1}, kGlass);
  b.Box({-13, 2, -6}, {-8, 3, -6}, kGlass);
  // One layer above the walls, which end at y = 5, and one cell wider on each side: x from -16 to
  // -5 over walls from -15 to -6.
  b.Box({-16, 6, -7}, {-5, 6, 3}, kPlanks);
  b.Box({-15, 1, -5}, {-14, 1, -4}, kLog);  // a bench
  b.Set(-9, 1, -3, kLamp);
}

// A pale wall with a warm lamp at its foot: its light pools on the wall and the grass.
void BuildLampWall(Builder& b) {
  b.Box({-2, 1, 6}, {6, 4, 6}, kConcrete);
  b.Set(2, 1, 5, kLamp);
  b.Box({7, 1, 6}, {7, 2, 6}, kWhite);
}

// A hollow shaft with 2 x 2 cells inside, a cap that overhangs it by one cell, lamps on top and a
// doorway cut into the side at z = -9.
void BuildTower(Builder& b) {
  b.Walls({8, 1, -12}, {11, 10, -9}, kStone);
  b.Box({7, 11, -13}, {12, 11, -8}, kDarkGray);
  b.Box({9, 12, -11}, {10, 12, -10}, kBlueLamp);
  b.Clear({9, 1, -9}, {10, 2, -9});
}

void BuildPillarsAndGlass(Builder& b) {
  // The bare numbers are palette indices that have no name in the enum.
  const int colours[] = {kRed, 12, 13, 14, 15, kBlue, kPurple, 18};
  // Pillars stand three cells apart with heights of 2, 3, 4 and 5 cells, then again from 2. For i
  // = 5 the pillar is at x = -5 and 2 + 5 % 4 = 3 cells high.
  for (int i = 0; i < 8; ++i) b.Box({-20 + i * 3, 1, 16}, {-20 + i * 3, 2 + i % 4, 16}, colours[i]);
  b.Box({-4, 1, -18}, {-2, 3, -16}, kBlueGlass);
  b.Box({18, 1, -4}, {20, 1, 4}, kSand);
  b.Set(0, 1, 0, kRoadPoint);
}

void BuildLightAndSky() {
  // The settings are global, so whatever an earlier scene left in them is dropped before this
  // scene sets its own.
  RenderSettings::Reset();
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::ExponentialSquared;
  RenderSettings::fogDensity = 0.012f;
  RenderSettings::fogColor = {0.68f, 0.78f, 0.9f};
  RenderSettings::ambientLight = {0.45f, 0.47f, 0.52f};
  auto sky = std::make_shared<Material>(Shader::Find("Skybox/Color"));
  // The horizon takes the fog's colour, so that distant voxels fade into the sky without a visible
  // edge.
  sky->SetColor("_HorizonColor", RenderSettings::fogColor);
  sky->SetColor("_GroundColor", {0.4f, 0.45f, 0.4f});
  RenderSettings::skybox = sky;
}

}  // namespace

void BuildVoxelDemoScene(Scene& scene) {
  BuildLightAndSky();
  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({52, -30, 0});
  sun.AddComponent<Light>().color = {1, 0.95f, 0.86f};

  auto& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.farClipPlane = 300;
  cameraObject.transform().SetPosition({-4, 11, -30});
  auto& fly = cameraObject.AddComponent<FlyingCamera>();
  fly.yaw = 8;
  fly.pitch = 18;
  // The same angles as in the controller, so the first view agrees with what FlyingCamera holds.
  cameraObject.transform().SetRotation(Quat::Euler(fly.pitch, fly.yaw, 0));

  SimpleVoxelSystem* built = CreateAuthoredVoxelWorld(scene);
  // Without a world the scene keeps its light and camera but gets neither structures nor toggles.
  if (!built) return;
  SimpleVoxelSystem& world = *built;
  Builder builder(world);
  BuildFloor(builder, world.mapSize / 2);
  BuildHouse(builder);
  BuildLampWall(builder);
  BuildTower(builder);
  BuildPillarsAndGlass(builder);
  world.RebuildAllChunks();
  world.gameObject().AddComponent<MeshingToggles>();
  Log::Info(Format("体素演示场景: {0} 个方块, {1} 个Chunk", world.GetVoxelCount(), world.GetChunkCount()));
}

}  // namespace app
