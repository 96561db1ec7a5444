// Map folders: the library rebuilds its list from disk after every change, so GetAllMaps over 500
// map folders must stay under 30 ms. Map archives: the export (pack, encipher) and the import
// (read, decipher, unpack, checks, staged install) of a 10^6-voxel map with a 256 x 256 cover,
// each under 1 s of work; the longest main-thread frame is stated (its own rows: the file work runs
// on worker tasks, so no frame should come near 16 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/map_bench_support.h"
#include "engine/core/log.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_data_saver.h"
#include "persistence/file_manager.h"
#include "world/map_file.h"
#include "world/voxel_coords.h"

namespace {

void BM_GetAllMaps500(benchmark::State& state) {
  engine::HeadlessApp app{1.0 / 60, engine::WithPresentation::No};
  if (!MakeListedMaps(500)) state.SkipWithError("cannot make the map folders");
  engine::Log::SetEcho(false);  // the loaded lines would dominate the figure
  for (auto _ : state) {
    auto maps = MapDataSaver::GetAllMaps();
    benchmark::DoNotOptimize(maps.data());
    if (maps.size() != 500) state.SkipWithError("wrong count");
  }
  engine::Log::SetEcho(true);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_GetAllMaps500)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The voxel world's load benchmark map (10^6 voxels in a 100-wide, 10-high slab) and a cover of
// JPEG-like (incompressible) bytes, the size a 256 x 256 screenshot takes.
void MakeBigMap(const std::string& name) {
  std::vector<voxel::MapVoxel> voxels;
  voxels.reserve(1000000);
  std::mt19937 rng(1);
  for (int i = 0; i < 1000000; ++i) voxels.push_back({{i / 1000, i % 10, (i / 10) % 100}, static_cast<int>(rng() % 24)});
  std::sort(voxels.begin(), voxels.end(), [](auto& a, auto& b) { return voxel::CellLess(a.pos, b.pos); });
  MapData m;
  m.mapName = name;
  m.mapMode = "自由模式";
  (void)MapDataSaver::SaveMapData(m);
  (void)engine::Files::WriteFileAtomic(*MapDataSaver::GetMapFilePath(name),
                                       voxel::PackMapFile(voxel::EncodeMapBody(voxels, {}, {}, "{}")).bytes);
  std::vector<uint8_t> cover(256 * 256 / 2);
  for (auto& b : cover) b = static_cast<uint8_t>(rng());
  (void)engine::Files::WriteFileAtomic(*MapDataSaver::GetLocalCoverPath(name), cover);
}

// Steps frames (paced at 60 fps) until done; the longest frame's work, the first call included.
struct Frames {
  engine::HeadlessApp& app;
  double longest = 0;
  template <class Start>
  double Run(Start start, const bool& done) {
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    const auto begin = Clock::now();
    auto t = begin;
    start();
    longest = Seconds(Clock::now() - t);
    while (!done) {
      std::this_thread::sleep_until(t + frame);
      t = Clock::now();
      app.engine().StepFrame(1.0 / 60.0);
      longest = std::max(longest, Seconds(Clock::now() - t));
    }
    return Seconds(Clock::now() - begin);
  }
};

struct ArchiveBench {
  engine::HeadlessApp app{1.0 / 60, engine::WithPresentation::No};
  engine::FakeFilePicker* picker = nullptr;
  ArchiveBench() {
    auto fake = std::make_unique<engine::FakeFilePicker>();
    picker = fake.get();
    engine::FilePicker::Install(std::move(fake));
    app.scene().CreateObject("FileManager").AddComponent<FileManager>();
    app.Step();
    MakeBigMap("bench");
    engine::Log::SetEcho(false);
  }
  // One export whose archive is copied out while the dialog is open (it is deleted after).
  std::filesystem::path KeepArchive() {
    picker->hold = true;
    MapDataSaver::ExportMap("bench", [](bool) {});
    for (int i = 0; i < 100000 && picker->exported.empty(); ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::filesystem::path kept = app.dataDir() / "bench_archive.map";
    if (!picker->exported.empty()) (void)engine::Files::Copy(picker->exported.back(), kept);
    picker->AnswerExport(true);
    app.Step(2);
    picker->hold = false;
    return kept;
  }
  ~ArchiveBench() {
    engine::Log::SetEcho(true);
    engine::FilePicker::Install(nullptr);
  }
};

bool ExportOnce(Frames& frames, double& wall) {
  bool done = false, ok = false;
  wall = frames.Run([&] { MapDataSaver::ExportMap("bench", [&](bool r) { ok = r, done = true; }); }, done);
  return ok;
}

bool ImportOnce(Frames& frames, const std::filesystem::path& archive, double& wall) {
  bool done = false;
  std::optional<std::string> name;
  wall = frames.Run(
      [&] {
        MapDataSaver::ImportMapFromZip(
            archive, [&](std::optional<std::string> n) { name = n, done = true; },
            [](const std::string&, std::function<void(bool)> answer) { answer(true); });
      },
      done);
  return name.has_value();
}

// Two rows each: "work" times the whole operation (its counters give the longest frame too);
// "longest_main_thread_frame" is the row the frame budget is read from, each iteration's time being
// the longest single main-thread frame of one whole operation, the call itself included.
void BM_ExportMap1M(benchmark::State& state, bool frameRow) {
  ArchiveBench b;
  const auto archiveBytes = engine::Files::FileSize(b.KeepArchive());
  if (!archiveBytes) state.SkipWithError("no archive");
  Frames frames{b.app};
  double wall = 0;
  for (auto _ : state) {
    if (!ExportOnce(frames, wall)) state.SkipWithError("export failed");
    if (frameRow) state.SetIterationTime(frames.longest);
  }
  state.counters["archive_KiB"] = archiveBytes ? static_cast<double>(*archiveBytes) / 1024 : 0;
  state.counters["longest_frame_ms"] = frames.longest * 1000;
  state.counters["wall_s"] = wall;
}
BENCHMARK_CAPTURE(BM_ExportMap1M, work, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ExportMap1M, longest_main_thread_frame, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ImportMap1M(benchmark::State& state, bool frameRow) {
  ArchiveBench b;
  const std::filesystem::path archive = b.KeepArchive();
  Frames frames{b.app};
  double wall = 0;
  for (auto _ : state) {
    if (!ImportOnce(frames, archive, wall)) state.SkipWithError("import failed");
    if (frameRow) state.SetIterationTime(frames.longest);
  }
  state.counters["longest_frame_ms"] = frames.longest * 1000;
  state.counters["wall_s"] = wall;
}
BENCHMARK_CAPTURE(BM_ImportMap1M, work, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ImportMap1M, longest_main_thread_frame, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
