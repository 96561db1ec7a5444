// libFuzzer target of the map archive import and the mapdata.json reader. The first input byte
// picks the road: any bytes as an archive file; a zip whose entries (names, links, contents) come
// from the input, imported plain and enciphered; any text as mapdata.json, read directly and from
// inside an archive. After every import nothing may exist beside the data folder, and inside it
// nothing but what was there, maps/, the staging folder, the cache's extraction folder and
// deciphered copy; no installed map holds a link. A breach or a hang aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/raw_zip.h"
#include "mapeditor/map_data_saver.h"
#include "persistence/file_manager.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

[[noreturn]] void Breach(const std::string& what) {
  std::fprintf(stderr, "BREACH: %s\n", what.c_str());
  std::abort();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

struct World {
  fs::path sandbox;
  engine::HeadlessApp* app = nullptr;
  std::set<std::string> dataTop;
  std::set<std::string> cacheTop;

  World() {
    // Every temporary folder, the data folder included, lands in the sandbox.
    char pattern[] = "/dev/shm/map-fuzz-XXXXXX";  // memory: the atomic writes sync
    if (!mkdtemp(pattern)) Breach("no sandbox");
    sandbox = pattern;
    static fs::path removed;
    removed = sandbox;
    std::atexit([] { fs::remove_all(removed); });
    setenv("TMPDIR", sandbox.c_str(), 1);
    app = new engine::HeadlessApp(1.0 / 60, engine::WithPresentation::No);
    app->scene().CreateObject("FileManager").AddComponent<FileManager>();
    app->Step();
    engine::Log::SetEcho(false);
    dataTop = Names(app->dataDir());
    dataTop.insert({MapDataSaver::kMapsFolder, MapDataSaver::stagingDirectory, "incoming.map",
                    engine::Paths::TemporaryCachePath().filename().string()});
    cacheTop = Names(engine::Paths::TemporaryCachePath());
    cacheTop.insert({"MapImport", "DecryptedMap.zip"});
  }

  void Check() const {
    if (Names(sandbox) != std::set<std::string>{app->dataDir().filename().string()}) Breach("a file beside the data folder");
    for (const std::string& n : Names(app->dataDir()))
      if (!dataTop.count(n)) Breach("data folder gained " + n);
    for (const std::string& n : Names(engine::Paths::TemporaryCachePath()))
      if (!cacheTop.count(n)) Breach("cache gained " + n);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(MapDataSaver::MapsPath(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (ec) break;
      if (it->is_symlink()) Breach("a link under maps/: " + it->path().string());
    }
    for (const std::string& n : Names(MapDataSaver::MapsPath()))
      if (!MapDataSaver::IsSafeMapName(n)) Breach("an unsafe map folder: " + n);
  }

  void Import(const Bytes& archive, bool replace) {
    const fs::path file = app->dataDir() / "incoming.map";
    if (!engine::Files::WriteFileAtomic(file, archive)) Breach("cannot write the input");
    bool answered = false;
    MapDataSaver::ImportMapFromZip(
        file, [&](std::optional<std::string>) { answered = true; },
        [replace](const std::string&, std::function<void(bool)> answer) { answer(replace); });
    for (int i = 0; !answered; ++i) {
      if (i > 2000000) Breach("the import never answered");
      app->Step();
      std::this_thread::yield();
    }
    Check();
  }

  void Reset() {
    fs::remove_all(MapDataSaver::MapsPath());
    // A map the archives may name, so that replacing is reached too.
    MapData kept;
    kept.mapName = "x";
    (void)MapDataSaver::SaveMapData(kept);
  }
};

World& TheWorld() {
  static World* world = new World();  // lives for the whole run
  return *world;
}

// [flags][name length][name][content length, 2 bytes][content] ..., the last content taking the rest.
std::vector<engine::RawEntry> Entries(const uint8_t* data, size_t size) {
  std::vector<engine::RawEntry> out;
  size_t i = 0;
  while (i + 2 <= size && out.size() < 64) {
    engine::RawEntry e;
    e.symlink = data[i] & 1;
    const size_t nameLength = data[i + 1];
    i += 2;
    e.name.assign(reinterpret_cast<const char*>(data + i), std::min(nameLength, size - i));
    i += e.name.size();
    size_t length = size - i;
    if (i + 2 <= size) {
      length = std::min<size_t>(size - i - 2, size_t{data[i]} << 8 | data[i + 1]);
      i += 2;
    }
    e.data.assign(data + i, data + i + length);
    i += length;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  World& world = TheWorld();
  world.Reset();
  const uint8_t road = data[0];
  const bool replace = road & 0x80;
  const Bytes payload(data + 1, data + size);
  switch (road % 3) {
    case 0:
      world.Import(payload, replace);
      break;
    case 1: {
      const Bytes zip = engine::RawZip(Entries(payload.data(), payload.size()));
      if (zip.empty()) break;
      world.Import(zip, replace);
      if (auto cipher = MapDataSaver::EncryptMapData(zip)) world.Import(*cipher, replace);
      break;
    }
    case 2: {
      const fs::path record = *MapDataSaver::GetMapFolder("x") / MapDataSaver::kMapDataFileName;
      (void)engine::Files::WriteFileAtomic(record, payload);
      (void)MapDataSaver::LoadMapData("x");
      (void)MapDataSaver::GetAllMaps();
      const Bytes zip = engine::RawZip({{"m/mapdata.json", payload}, {"m/x.map", Bytes{'v'}}});
      if (!zip.empty()) world.Import(zip, replace);
      break;
    }
  }
  return 0;
}
