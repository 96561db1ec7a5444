// Mod library costs on the main thread: creating the library over many large bundles (only their
// indexes are read) and a weapon's LoadMod (the bundle reloaded, its template read and mounted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/zip_archive.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "online/mods/mod_ui.h"
#include "online/mods/weapon_mod.h"

namespace {

namespace Files = engine::Files;

// Writes one bundle under the data directory's Mods folder and adds its entry to the caller's
// list. The index is rewritten from that whole list on each call, so the same list must be passed
// for every bundle: 20 calls with one list leave 20 entries, while a fresh list each time would
// leave only the last.
void Install(engine::HeadlessApp& app, ModList& list, const std::string& name, const std::string& type,
             const std::vector<uint8_t>& bytes) {
  auto dir = app.dataDir() / "Mods";
  Files::CreateDirectories(dir);
  ModInfo m(name, name + ".ab", name + ".ab", static_cast<int64_t>(bytes.size()), type);
  Files::WriteFileAtomic(dir / m.fileName, bytes);
  list.mods.push_back(m);
  Files::WriteFileAtomic(dir / "modlist.json", WriteModList(list));
}

void BM_LibraryCreation_20BundlesOf5MiB(benchmark::State& state) {
  engine::HeadlessApp app;
  engine::Log::SetEcho(false);  // every load logs
  ModList list;
  for (int i = 0; i < 20; ++i) {
    engine::AssetBundleWriter w;
    w.Add("gun", engine::AssetKind::Template, std::string_view(R"({"name": "Gun"})"));
    // One value repeated 5,242,816 times; the 20 bundles together put about 100 MiB on disk before
    // the timed loop starts.
    w.Add("sound", engine::AssetKind::AudioClip, std::vector<uint8_t>(5 * 1024 * 1024 - 64, 7));
    Install(app, list, "mod" + std::to_string(i), "AK47", w.Bytes());
  }
  for (auto _ : state) {
    auto& go = app.scene().CreateObject("ModUi");
    auto& ui = go.AddComponent<ModUi>();
    benchmark::DoNotOptimize(ui.loadedCount());
    // Destroyed at once so that each iteration begins without the previous library. The teardown
    // is inside the timed loop and counts in the result.
    app.scene().DestroyImmediate(go);
  }
}
BENCHMARK(BM_LibraryCreation_20BundlesOf5MiB)->Unit(benchmark::kMillisecond);

// Builds a template of 15 nodes, 13 of them with box meshes: ten parts, P0 to P9, sit under Body
// at z from 0 to 0.9.
std::string SampleRifle() {
  std::string parts;
  for (int i = 0; i < 10; ++i)
    parts += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [0, 0, )" +
             std::to_string(i * 0.1) + R"(], "mesh": {"box": [0.1, 0.1, 0.1]}, "color": [0.3, 0.3, 0.3]})";
  // The three paths in the component must match the node names in the children below, so rename
  // both together.
  return R"({"name": "Rifle", "animator": true, "components": [{"type": "ModItem", "枪身位置": "Shake/Body", "弹夹位置": "Mag", "手臂位置": "Arms"}],
    "children": [{"name": "Shake", "children": [{"name": "Body", "mesh": {"box": [0.1, 0.2, 0.8]}, "children": [)" +
         parts + R"(]}]}, {"name": "Mag", "mesh": {"box": [0.08, 0.3, 0.1]}}, {"name": "Arms", "mesh": {"box": [0.5, 0.1, 0.1]}}]})";
}

// The bundle stores a single mesh, and four nodes refer to it by the name "m", which gives the
// vertex total of four meshes.
std::vector<uint8_t> AtTheCaps() {
  // 4 meshes of 65,536 vertices (262,144 in all) and 2,000 nodes.
  std::vector<engine::Vector3> v(65536);
  // A 256 x 256 grid with 0.01 between neighbours: vertex 257 lands at (0.01, 0.01, 0).
  for (size_t i = 0; i < v.size(); ++i) v[i] = {float(i % 256) * 0.01f, float(i / 256) * 0.01f, 0};
  std::vector<int> tris;
  // The last triangle starts at 65532, giving 21,845 triangles; vertex 65535 belongs to none.
  for (int i = 0; i + 2 < 65536; i += 3) tris.insert(tris.end(), {i, i + 1, i + 2});
  engine::Mesh mesh;
  mesh.SetVertices(v);
  mesh.SetTriangles(std::span<const int>(tris), 0);
  engine::AssetBundleWriter w;
  w.Add("m", engine::AssetKind::Mesh, engine::AssetBundleWriter::EncodeMesh(mesh));
  std::string children;
  // 1,999 children and the root make the 2,000 nodes.
  for (int i = 0; i < 1999; ++i)
    children += std::string(i ? "," : "") + R"({"name": "n)" + std::to_string(i) + "\"" + (i < 4 ? R"(, "mesh": "m")" : "") + "}";
  w.Add("t", engine::AssetKind::Template, R"({"name": "Big", "children": [)" + children + "]}");
  return w.Bytes();
}

// The bundle is installed before the ModUi is created, because creating the library reads the
// installed bundles. The type given to Install and the weapon's weaponName are the same text;
// change them together.
void WeaponLoad(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  engine::HeadlessApp app;
  engine::Log::SetEcho(false);  // every load logs
  ModList list;
  Install(app, list, "sample", "M3A1冲锋枪", bytes);
  app.scene().CreateObject("ModUi").AddComponent<ModUi>();
  auto& weapon = app.scene().CreateObject("Weapon").AddComponent<WeaponMod>();
  weapon.weaponName = "M3A1冲锋枪";
  weapon.weaponBodTransform = app.scene().CreateObject("BodyMount", &weapon.transform());
  weapon.magazineTransform = app.scene().CreateObject("MagMount", &weapon.transform());
  for (auto _ : state) {
    weapon.LoadMod();
    // The step is left out of the timing, but it must run, or replaced mounts would pile up from
    // one iteration to the next.
    state.PauseTiming();
    app.Step();  // the replaced mount goes at the frame's end
    state.ResumeTiming();
  }
}

void BM_WeaponModLoad_Sample(benchmark::State& state) {
  engine::AssetBundleWriter w;
  w.Add("rifle", engine::AssetKind::Template, SampleRifle());
  WeaponLoad(state, w.Bytes());
}
BENCHMARK(BM_WeaponModLoad_Sample)->Unit(benchmark::kMillisecond);

void BM_WeaponModLoad_TemplateAtTheCaps(benchmark::State& state) { WeaponLoad(state, AtTheCaps()); }
BENCHMARK(BM_WeaponModLoad_TemplateAtTheCaps)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A whole import of a 10 MiB package, frame by frame: the longest main-thread frame (the file
// work runs on workers) and the import's total time.
void BM_Import_10MiBPackage(benchmark::State& state) {
  engine::HeadlessApp app;
  engine::Log::SetEcho(false);
  engine::AssetBundleWriter w;
  w.Add("gun", engine::AssetKind::Template, std::string_view(R"({"name": "Gun"})"));
  std::vector<uint8_t> noise(10u << 20);
  uint32_t seed = 7;
  // The fixed seed gives the same bytes on every run, the first being 61. The state wraps at 32
  // bits, and its top byte is taken because the low bits of such a generator repeat after short
  // periods.
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  w.Add("sound", engine::AssetKind::AudioClip, std::move(noise));
  engine::ZipWriter zip;
  zip.Add("gun.ab", w.Bytes());
  zip.Finish();
  const auto package = app.dataDir() / "gun.mod";
  Files::WriteFileAtomic(package, zip.bytes());
  auto& ui = app.scene().CreateObject("ModUi").AddComponent<ModUi>();
  // Both carry over all iterations: one keeps the slowest single step, the other is averaged at
  // the end.
  double longest = 0, total = 0;
  for (auto _ : state) {
    ui.ClearMod();
    const auto start = std::chrono::steady_clock::now();
    ui.ImportModFile(package, {});
    // The import advances as frames are stepped, so this loop drives it to its end.
    while (ui.importing()) {
      const auto before = std::chrono::steady_clock::now();
      app.Step();
      const auto after = std::chrono::steady_clock::now();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(after - before).count());
      // Leaves the workers time between frames. The pause counts in import_ms but not in
      // longest_frame_ms, which covers the step alone.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["import_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Import_10MiBPackage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
