// Renderer cost: the CPU side of a frame that submits 2,000 meshes to the null backend (what the
// game pays headless and before the GPU), and the frame time of 200,000 triangles drawn by Mesa's
// software renderer (llvmpipe) in a 1280x720 window, and the frame of a chunk mesh that changes
// every frame (uploaded again), in float streams and in packed voxel vertices. A phone frame is
// 11.1 ms at 90 fps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/display.h"

namespace {

using namespace engine;

constexpr int kMeshCount = 2000;
constexpr int kGridQuadsX = 40, kGridQuadsZ = 25;  // 2,000 triangles per mesh
constexpr int kGridMeshes = 100;                   // 200,000 triangles

void AddCamera(Scene& scene, Vector3 at, Vector3 target) {
  auto& go = scene.CreateObject("Main Camera");
  go.SetTag("MainCamera");
  go.transform().SetPosition(at);
  go.transform().LookAt(target);
  go.AddComponent<Camera>().farClipPlane = 500;
}

void AddRenderer(Scene& scene, MeshPtr mesh, MaterialPtr mat, Vector3 at) {
  auto& go = scene.CreateObject("mesh");
  go.transform().SetPosition(at);
  go.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
}

// A bumpy grid, 2 m across, with vertex colours.
MeshPtr BumpyGrid() {
  auto m = std::make_shared<Mesh>();
  std::vector<Vector3> v;
  std::vector<Color> c;
  for (int z = 0; z <= kGridQuadsZ; ++z)
    for (int x = 0; x <= kGridQuadsX; ++x) {
      float fx = static_cast<float>(x) / kGridQuadsX, fz = static_cast<float>(z) / kGridQuadsZ;
      v.push_back({fx * 2 - 1, 0.15f * std::sin(fx * 12) * std::cos(fz * 9), fz * 2 - 1});
      c.push_back({fx, 0.5f, fz, 1});
    }
  std::vector<uint32_t> tris;
  auto at = [](int x, int z) { return static_cast<uint32_t>(z * (kGridQuadsX + 1) + x); };
  for (int z = 0; z < kGridQuadsZ; ++z)
    for (int x = 0; x < kGridQuadsX; ++x)
      tris.insert(tris.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x + 1, z)});
  m->SetVertices(std::move(v));
  m->SetColors(std::move(c));
  m->SetTriangles(std::span<const uint32_t>(tris), 0);
  m->RecalculateNormals();
  return m;
}

void BM_SubmitMeshesToNullBackend(benchmark::State& state) {
  Log::SetEcho(false);
  Engine engine;
  auto shown = Presentation::Create(engine, {.headless = true});
  if (!shown) {
    state.SkipWithError(shown.error().c_str());
    return;
  }
  AddCamera(engine.scene(), {0, 30, -60}, {0, 0, 20});
  auto box = Mesh::CreateBox({1, 1, 1});
  std::vector<MaterialPtr> mats;
  for (int i = 0; i < 4; ++i) mats.push_back(std::make_shared<Material>());
  for (int i = 0; i < kMeshCount; ++i)
    AddRenderer(engine.scene(), box, mats[i % 4], {static_cast<float>(i % 50) * 2 - 50, 0, static_cast<float>(i / 50) * 2});
  engine.StepFrame(1.0 / 60);
  for (auto _ : state) engine.StepFrame(1.0 / 60);
  state.counters["draws"] = Graphics::stats().drawCalls;
  state.counters["meshes"] = kMeshCount;
  engine.Shutdown();
  (*shown).reset();
}
BENCHMARK(BM_SubmitMeshesToNullBackend)->Unit(benchmark::kMillisecond);

// A hidden 1280x720 GL window, or nullptr with the benchmark marked skipped.
std::unique_ptr<Presentation> OpenWindow(Engine& engine, benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);  // EGL without an X server
  auto shown = Presentation::Create(engine, {.width = 1280, .height = 720, .audio = false, .hidden = true});
  if (!shown) {
    state.SkipWithError(("no GL context: " + shown.error()).c_str());
    return nullptr;
  }
  RenderSettings::Reset();
  return std::move(*shown);
}

void BM_SoftwareRenderer200kTriangles(benchmark::State& state) {
  Log::SetEcho(false);
  Engine engine;
  auto shown = OpenWindow(engine, state);
  if (!shown) return;
  RenderSettings::fog = true;
  auto& sun = engine.scene().CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();
  AddCamera(engine.scene(), {0, 12, -14}, {0, 0, 4});
  auto grid = BumpyGrid();
  auto lit = std::make_shared<Material>();
  for (int i = 0; i < kGridMeshes; ++i)
    AddRenderer(engine.scene(), grid, lit, {static_cast<float>(i % 10) * 2.1f - 9.5f, 0, static_cast<float>(i / 10) * 2.1f - 2});
  engine.StepFrame(1.0 / 60);
  Graphics::WaitForGpu();
  for (auto _ : state) {
    engine.StepFrame(1.0 / 60);
    Graphics::WaitForGpu();  // the frame is done, not only queued
  }
  state.counters["triangles"] = Graphics::stats().triangles;
  state.SetLabel(Graphics::deviceName());
  engine.Shutdown();
  shown.reset();
}
BENCHMARK(BM_SoftwareRenderer200kTriangles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A chunk's worth of faces: the quad count of a 16^3 chunk filled half at random.
constexpr int kChunkQuads = 6450;

// Every frame the chunk's mesh is replaced (as a rebuild does) and so uploaded again. Arg 0: float
// streams (48 bytes a vertex, 32-bit indices narrowed on upload); 1: packed voxel vertices (12
// bytes, 16-bit indices as they are). The faces are far and small: the upload, not the fill, counts.
void BM_ChangingChunkMeshFrame(benchmark::State& state) {
  Log::SetEcho(false);
  Engine engine;
  auto shown = OpenWindow(engine, state);
  if (!shown) return;
  AddCamera(engine.scene(), {8, 8, -400}, {8, 8, 8});
  const bool packed = state.range(0) != 0;
  auto mesh = std::make_shared<Mesh>();
  // Two sets of the same faces.
  std::vector<PackedVoxelVertex> packedVertices[2];
  std::vector<std::vector<uint16_t>> narrow[2];
  std::vector<std::vector<uint32_t>> wide[2];
  std::vector<Vector3> positions[2], normals[2];
  std::vector<Color> colors[2];
  std::vector<Vector2> uvs[2];
  for (int set = 0; set < 2; ++set) {
    narrow[set].resize(1);
    wide[set].resize(1);
    for (int q = 0; q < kChunkQuads; ++q) {
      const auto x = static_cast<uint8_t>(q % 16), y = static_cast<uint8_t>(q / 16 % 16), z = static_cast<uint8_t>(q / 256);
      const auto base = static_cast<uint32_t>(4 * q);
      const uint8_t corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (const auto& c : corners) {
        const PackedVoxelVertex v{static_cast<uint8_t>(x + c[0]), static_cast<uint8_t>(y + c[1]), z,
                                  PackedVoxelVertex::NormalAo(VoxelFace::NegZ, 2), c[0], c[1], {0, 0, 0}};
        packedVertices[set].push_back(v);
        const VoxelVertex u = Unpack(v);
        positions[set].push_back(u.position);
        normals[set].push_back(u.normal);
        colors[set].push_back({u.Ao(0.8f), 0, 0, 0});
        uvs[set].push_back(u.uv);
      }
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        narrow[set][0].push_back(static_cast<uint16_t>(base + i));
        wide[set][0].push_back(base + i);
      }
    }
    if (packed) wide[set][0].clear();
  }
  auto material = std::make_shared<Material>(Shader::Find(packed ? "Custom/VoxelLit" : "Custom/LitVertexColor"));
  AddRenderer(engine.scene(), mesh, material, {0, 0, 0});
  // The mesh starts with set 1; from then on set 0 and the mesh trade full buffers each frame.
  auto replace = [&](int set) {
    if (packed) mesh->SwapPackedVoxelVertices(packedVertices[set], narrow[set], wide[set]);
    else mesh->SwapStreams(positions[set], normals[set], colors[set], uvs[set], wide[set]);
    mesh->RecalculateBounds();
  };
  replace(1);
  engine.StepFrame(1.0 / 60);
  Graphics::WaitForGpu();
  for (auto _ : state) {
    replace(0);
    engine.StepFrame(1.0 / 60);
    Graphics::WaitForGpu();
  }
  state.counters["vertices"] = mesh->vertexCount();
  state.SetLabel(packed ? "packed voxel vertices" : "float streams");
  engine.Shutdown();
  shown.reset();
}
BENCHMARK(BM_ChangingChunkMeshFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
