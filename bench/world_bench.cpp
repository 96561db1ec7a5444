// Voxel world hot paths: one chunk rebuild, a map load, an edit at a chunk corner, the collider's
// share of a rebuild and bullets into a voxel village.
// Goals (conventions' frame budget): a 50 % random chunk with greedy meshing and AO and no light
// rebuilds in under 100 us; a corner edit with its neighbour rebuilds stays under 2 ms, also as a
// click's edit with the camera ray (a 90 fps frame is 11.1 ms, mostly rendering); a 10^6-voxel map loads in under 0.5 s of wall time at 60 fps
// (frames of at least 1/60 s), no frame much over the 6 ms work budget. With its collider a rebuild
// stays under 0.3 ms (random) and 40 us (house); a bullet ray into the village costs under 0.3 us.
//
// Work sizes: chunks are 16^3 = 4,096 cells; maps state their voxel count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>

#include "engine/physics/physics.h"
#include "engine/platform/files.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_data_saver.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_line_paths.h"
#include "world/voxel_material_library.h"

// ---------------------------------------------------------------------------------------------
// Allocation counting (this program only)

namespace {
std::atomic<int64_t> gAllocations{0};

// Out of line, so the compiler does not pair malloc and free with the operators below.
[[gnu::noinline]] void* CountedAlloc(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void CountedFree(void* p) { std::free(p); }
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

using engine::Vector3Int;

enum class Fill { Solid, Checkerboard, Floor, Random50, Mix8, House };
const char* kFillNames[] = {"solid", "checkerboard", "floor", "random50", "mix8", "house"};

// A house on its lot: grass, brick walls with a door and glass windows, a plank floor and roof.
int HouseCell(int x, int y, int z) {
  if (y == 0) return 0;
  const bool inside = x >= 2 && x <= 13 && z >= 2 && z <= 13;
  if (!inside || y > 7) return -1;
  if (y == 7 || y == 1) return 5;
  const bool wall = x == 2 || x == 13 || z == 2 || z == 13;
  if (!wall) return -1;
  if (z == 2 && (x == 7 || x == 8) && y <= 4) return -1;  // the door
  const bool window = (y == 3 || y == 4) && ((x == 2 || x == 13) ? (z % 5 == 0) : (x % 5 == 0));
  return window ? 24 : 7;
}

constexpr int kLampMaterial = 27;  // "暖光灯" in the authored palette

std::shared_ptr<const VoxelMaterialLibrary> Palette() {
  static auto library = [] {
    auto lib = voxel::LoadVoxelMaterialLibrary();
    if (!lib) std::abort();
    return *lib;
  }();
  return library;
}

void FillChunk(SimpleVoxelSystem& world, Fill fill) {
  SimpleVoxelChunk& chunk = world.GetOrCreateChunk({0, 0, 0});
  std::mt19937 rng(42);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y)
      for (int z = 0; z < 16; ++z) {
        int m = -1;
        switch (fill) {
          case Fill::Solid: m = 2; break;
          case Fill::Checkerboard: m = (x + y + z) % 2 == 0 ? 2 : -1; break;
          case Fill::Floor: m = y == 0 ? 0 : -1; break;
          case Fill::Random50: m = rng() % 2 ? 2 : -1; break;
          case Fill::Mix8: m = static_cast<int>(rng() % 8); break;
          case Fill::House: m = HouseCell(x, y, z); break;
        }
        if (m >= 0) chunk.SetVoxelRaw({x, y, z}, m);
      }
}

// Lamps above the chunk, within the 8-cell reach of its top.
void AddLamps(SimpleVoxelSystem& world, int count) {
  for (int i = 0; i < count; ++i) {
    const Vector3Int pos{2 + (i % 4) * 4, 17 + i / 4, 2 + (i % 4) * 3};
    world.SetVoxelRaw(pos, kLampMaterial);
    world.lightSourcePositions.insert(pos);  // a lamp whatever the bench palette says
  }
}

// What a chunk's mesh holds and uploads: its vertices and indices, in bytes.
double MeshBytes(const engine::Mesh& mesh) {
  size_t indices = 0;
  for (int s = 0; s < mesh.subMeshCount(); ++s) indices += static_cast<size_t>(mesh.indexCount(s));
  const size_t perIndex = mesh.indexFormat() == engine::IndexFormat::UInt16 ? 2 : 4;
  const size_t perVertex = mesh.hasPackedVoxelVertices() ? sizeof(engine::PackedVoxelVertex)
                                                        : 2 * sizeof(engine::Vector3) + sizeof(engine::Color) + sizeof(engine::Vector2);
  return static_cast<double>(static_cast<size_t>(mesh.vertexCount()) * perVertex + indices * perIndex);
}

// One RebuildMesh of a 16^3 chunk: meshing, the Mesh and the chunk's collider. Args: fill, greedy,
// AO, lights, collider (1) or none (0: the collider component is off, so only the render mesh is
// handed over).
void BM_RebuildMesh(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& world = app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = Palette();
  const auto fill = static_cast<Fill>(state.range(0));
  UiControl::greedyMeshingEnabled = state.range(1) != 0;
  world.enableVertexAO = state.range(2) != 0;
  FillChunk(world, fill);
  AddLamps(world, static_cast<int>(state.range(3)));
  SimpleVoxelChunk& chunk = *world.FindChunk({0, 0, 0});
  chunk.gameObject().GetComponent<engine::Collider>()->SetEnabled(state.range(4) != 0);
  chunk.RebuildMesh();  // warm-up: the buffers reach their size
  const int64_t before = gAllocations.load();
  for (auto _ : state) chunk.RebuildMesh();
  const double allocs = static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(kFillNames[state.range(0)]) + (state.range(1) ? " greedy" : " per-face") +
                 (state.range(2) ? " ao" : "") + " lights=" + std::to_string(state.range(3)) +
                 (state.range(4) ? "" : " no-collider"));
  state.counters["vertices"] = chunk.mesh().vertexCount();
  state.counters["triangles"] = chunk.mesh().triangleCount();
  state.counters["mesh_bytes"] = MeshBytes(chunk.mesh());
  state.counters["bytes_per_vertex"] = chunk.mesh().vertexCount() ? MeshBytes(chunk.mesh()) / chunk.mesh().vertexCount() : 0;
  state.counters["allocs"] = allocs;
  UiControl::greedyMeshingEnabled = true;
}
BENCHMARK(BM_RebuildMesh)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}, {1, 0}, {0, 1, 8}, {1}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1}, {1}, {0}, {0}})
    ->Unit(benchmark::kMicrosecond);

// The meshing inside RebuildMesh alone (exposure, merging, AO, light, the packed vertices), without
// handing the result to the Mesh. Same arguments.
void BM_ChunkMeshing(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& world = app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = Palette();
  UiControl::greedyMeshingEnabled = state.range(1) != 0;
  world.enableVertexAO = state.range(2) != 0;
  FillChunk(world, static_cast<Fill>(state.range(0)));
  AddLamps(world, static_cast<int>(state.range(3)));
  std::vector<voxel::LightSourceData> lights;
  for (const Vector3Int& p : world.lightSourcePositions) {
    const VoxelMaterialInfo* lamp = world.materialLibrary->Find(kLampMaterial);
    lights.push_back({engine::Vector3(p) + engine::Vector3(0.5f), lamp->emissionIntensity * world.lightIntensityMultiplier,
                      lamp->emissionColor});
  }
  const SimpleVoxelChunk& chunk = *world.FindChunk({0, 0, 0});
  const voxel::ChunkMeshBuffers* out = &world.MeshChunk(chunk, lights);
  const int64_t before = gAllocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(out = &world.MeshChunk(chunk, lights));
  const double allocs = static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(kFillNames[state.range(0)]) + (state.range(1) ? " greedy" : " per-face") +
                 (state.range(2) ? " ao" : "") + " lights=" + std::to_string(state.range(3)));
  state.counters["vertices"] = static_cast<double>(out->vertices.size());
  state.counters["triangles"] = out->triangleCount();
  state.counters["allocs"] = allocs;
  UiControl::greedyMeshingEnabled = true;
}
BENCHMARK(BM_ChunkMeshing)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}, {1, 0}, {0, 1, 8}})
    ->Unit(benchmark::kMicrosecond);

// A map of N voxels loaded from its file, from LoadMap to the callback. The voxels fill a
// 100-wide, 10-high slab (the shape of a built map: floors and walls, many full chunks).
void BM_LoadMap(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& world = app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = Palette();
  const int n = static_cast<int>(state.range(0));
  std::vector<voxel::MapVoxel> voxels;
  voxels.reserve(n);
  std::mt19937 rng(1);
  for (int i = 0; i < n; ++i) voxels.push_back({{i / 1000, i % 10, (i / 10) % 100}, static_cast<int>(rng() % 24)});
  std::sort(voxels.begin(), voxels.end(), [](auto& a, auto& b) { return voxel::CellLess(a.pos, b.pos); });
  auto path = MapDataSaver::GetMapFilePath("bench");
  (void)engine::Files::CreateDirectories(path->parent_path());
  (void)engine::Files::WriteFileAtomic(*path, voxel::PackMapFile(voxel::EncodeMapBody(voxels, {}, {}, "{}")).bytes);
  // Frames paced at 60 fps (a frame that works less than 1/60 s waits out the rest, while the
  // file unpacks on its worker): the wall time to the callback and the longest frame's work (the
  // first frame is LoadMap's own slice).
  int frames = 0;
  double longest = 0, wall = 0;
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
  for (auto _ : state) {
    bool done = false;
    const auto loadStart = Clock::now();
    auto start = loadStart;
    world.LoadMap("bench", [&done](bool) { done = true; });
    longest = seconds(Clock::now() - start);
    frames = 1;
    while (!done) {
      std::this_thread::sleep_until(start + frame);
      start = Clock::now();
      app.engine().StepFrame(1.0 / 60.0);
      longest = std::max(longest, seconds(Clock::now() - start));
      ++frames;
    }
    wall = seconds(Clock::now() - loadStart);
  }
  state.counters["voxels"] = n;
  state.counters["chunks"] = world.GetChunkCount();
  state.counters["frames"] = frames;
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["wall_at_60fps_s"] = wall;
}
BENCHMARK(BM_LoadMap)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// CreateVoxel at a chunk corner: the chunk and its three face neighbours rebuild; an emissive
// voxel also rebuilds the chunks within its light radius. Args: emissive; aimed (1: the edit is a
// click's, PlaceVoxel, with the camera ray onto the wall beside the corner cell included).
void BM_EditAtChunkCorner(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& world = app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = Palette();
  // A floor two chunks deep under a 64 x 64 area, with walls: every neighbour has work to do.
  for (int x = -32; x < 32; ++x)
    for (int z = -32; z < 32; ++z)
      for (int y = 0; y < 3 || (y < 20 && (x % 8 == 0 || z % 8 == 0)); ++y)
        world.SetVoxelRaw({x, y, z}, 2);
  world.RebuildAllChunks();
  const bool emissive = state.range(0) != 0, aimed = state.range(1) != 0;
  world.currentMaterialIndex = emissive ? kLampMaterial : 5;
  const Vector3Int corner{15, 15, 15};
  // Six cells from the wall at x = 16, looking at its face: the click places into the corner cell.
  auto& eye = app.scene().CreateObject("Eye");
  eye.AddComponent<engine::Camera>();
  eye.SetTag("MainCamera");
  eye.transform().SetPosition({10, 15.5f, 15.4f});
  eye.transform().LookAt({16, 15.5f, 15.5f});
  if (aimed && world.AimedCell(/*place=*/true) != corner) {
    state.SkipWithError("the eye does not aim at the corner cell");
    return;
  }
  for (auto _ : state) {
    if (aimed) world.PlaceVoxel();
    else world.CreateVoxel(corner, world.currentMaterialIndex);
    state.PauseTiming();
    world.FindChunk({0, 0, 0})->RemoveVoxel({15, 15, 15});
    world.lightSourcePositions.erase(corner);
    state.ResumeTiming();
  }
  state.SetLabel(std::string(emissive ? "emissive" : "plain") + (aimed ? ", aimed" : ""));
}
BENCHMARK(BM_EditAtChunkCorner)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// A world of the authored palette on a 200 x 200 floor around the origin, meshed.
SimpleVoxelSystem& FloorWorld(engine::HeadlessApp& app) {
  auto& world = app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = Palette();
  for (int x = -100; x < 100; ++x)
    for (int z = -100; z < 100; ++z) world.SetVoxelRaw({x, 0, z}, 2);
  world.RebuildAllChunks();
  return world;
}

// A line-tool shape on a floor, with all its rebuilds and its undo entry (Arg 1: 0), then its Undo
// (Arg 1: 1). Arg 0: 0 a 100 x 100 plane (10,000 cells), 1 a 181 x 181 plane (the cap), 2 a ball
// of radius 15 (the cap).
void BM_LineShapeAndUndo(benchmark::State& state) {
  engine::HeadlessApp app;
  SimpleVoxelSystem& world = FloorWorld(app);
  const int shape = static_cast<int>(state.range(0));
  const Vector3Int start{-90, 1, -90};
  const Vector3Int end = shape == 0 ? Vector3Int{9, 1, 9} : shape == 1 ? Vector3Int{90, 1, 90} : Vector3Int{15, 0, 0};
  const LineAlgorithm algorithm = shape == 2 ? LineAlgorithm::Sphere : LineAlgorithm::Plane;
  const Vector3Int from = shape == 2 ? Vector3Int{0, 20, 0} : start;
  const std::vector<Vector3Int> path = voxel::CalculateLinePath(from, shape == 2 ? from + end : end, algorithm);
  const bool timeUndo = state.range(1) != 0;
  for (auto _ : state) {
    if (timeUndo) state.PauseTiming();
    world.CreateFillOperation(path, 5);
    if (timeUndo) state.ResumeTiming();
    else state.PauseTiming();
    world.Undo();
    if (!timeUndo) state.ResumeTiming();
  }
  state.SetLabel(std::to_string(path.size()) + " cells, " + (timeUndo ? "undo" : "fill"));
}
BENCHMARK(BM_LineShapeAndUndo)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

// The line preview's path at the cap, as it would run every frame. Arg: 0 plane, 1 ball.
void BM_LinePathAtTheCap(benchmark::State& state) {
  const bool ball = state.range(0) != 0;
  for (auto _ : state) {
    auto path = ball ? voxel::CalculateLinePath({0, 0, 0}, {15, 0, 0}, LineAlgorithm::Sphere)
                     : voxel::CalculateLinePath({0, 0, 0}, {180, 3, 180}, LineAlgorithm::Plane);
    benchmark::DoNotOptimize(path.data());
  }
  state.SetLabel(ball ? "ball r=15" : "plane 181x181");
}
BENCHMARK(BM_LinePathAtTheCap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One frame of the line preview with a 181 x 181 Plane pending (the cap): the camera ray, and the
// path with its wireframe only when the end cell changed. Arg: 0 the eye moves within one end
// cell (the path is kept), 1 it moves between two end cells every frame (the path and mesh are
// made anew each time, as they would be without the kept path).
void BM_LinePreviewFrame(benchmark::State& state) {
  engine::HeadlessApp app;
  SimpleVoxelSystem& world = FloorWorld(app);
  world.enableLineMode = true;
  world.lineAlgorithm = LineAlgorithm::Plane;
  world.lineStartPoint = Vector3Int{-90, 1, -90};
  auto& eye = app.scene().CreateObject("Eye");
  eye.AddComponent<engine::Camera>();
  eye.SetTag("MainCamera");
  const bool endMoves = state.range(0) != 0;
  const float otherX = endMoves ? 89.5f : 90.7f;  // the end cell (89 or 90, 1, 90)
  int frame = 0;
  for (auto _ : state) {
    const float x = (frame++ % 2) ? otherX : 90.3f;
    eye.transform().SetPosition({x, 10, 90.5f});
    eye.transform().LookAt({x, 0.5f, 90.5f});
    world.UpdateLinePreview(false);
  }
  if (!world.IsLinePreviewShown()) state.SkipWithError("no preview");
  state.SetLabel(endMoves ? "end cell changes each frame" : "same end cell");
}
BENCHMARK(BM_LinePreviewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Bullets

// Bullets into a 128 m x 128 m village (8 x 8 houses, one per chunk, on a two-layer ground): seeded
// rays from head height at the plots' edges, level to slightly downwards, 100 m long, default mask.
void BM_VillageBulletRay(benchmark::State& state) {
  engine::HeadlessApp app;
  auto& world = app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = Palette();
  for (int cx = 0; cx < 8; ++cx)
    for (int cz = 0; cz < 8; ++cz) {
      for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) {
          world.SetVoxelRaw({cx * 16 + x, -1, cz * 16 + z}, 1);
          for (int y = 0; y < 16; ++y)
            if (const int m = HouseCell(x, y, z); m >= 0) world.SetVoxelRaw({cx * 16 + x, y, cz * 16 + z}, m);
        }
    }
  world.RebuildAllChunks();
  // A world that has run a while: Bullet has moved the still chunks to its static tree.
  for (int i = 0; i < 10; ++i) engine::PhysicsWorld::Current().FixedStep(1.0f / 60.0f);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  struct Ray {
    engine::Vector3 origin, direction;
  };
  std::vector<Ray> rays;
  for (int i = 0; i < 4096; ++i) {
    const float along = unit(rng) * 128, angle = unit(rng) * 6.2831853f;
    const engine::Vector3 origin = i % 2 ? engine::Vector3(along, 2.6f, 16.0f * (1 + i % 7) + 0.5f)
                                         : engine::Vector3(16.0f * (1 + i % 7) + 0.5f, 2.6f, along);
    rays.push_back({origin, {std::cos(angle), -0.15f * unit(rng), std::sin(angle)}});
  }
  int hits = 0;
  for (auto _ : state) {
    for (const Ray& r : rays) {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(r.origin, r.direction, hit, 100);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * rays.size());
  state.counters["per_ray"] =
      benchmark::Counter(rays.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VillageBulletRay)->Unit(benchmark::kMillisecond);

}  // namespace
