// The voxel world's side of the map file: SaveMap, the load routines (the whole body is read and
// checked before the world is cleared), and the diagnostic size report.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"
#include "engine/platform/worker.h"
#include "mapeditor/map_data_saver.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"

namespace {

// Saving gathers the voxels of all chunks, sorts and packs them with props, environment and
// lights, and writes the file. Loading runs from LoadMap through LoadMapAsync into ReadMapBody,
// which parses into tempChunkData_ and local lists, and replaces the world only once the failing
// checks are behind it. isLoading_ makes LoadMap refuse a second request, so each way out of a
// load has to clear it and then call the callback. Props, environment and light data are applied
// after the chunks, in that order.
constexpr int kRecordsPerCheck = world_settings::kRecordsPerBudgetCheck;

void ShowTip(const std::string& text) {
  if (UiControl::Instance) UiControl::Instance->ShowTip(text);
}

struct MapBody {
  std::vector<uint8_t> bytes;
  voxel::MapLayout layout = voxel::MapLayout::Current;
};

// Unpacking and walking the whole body are one long step each: off the main thread, so that no
// frame waits on them.
engine::Result<MapBody> UnpackMap(std::vector<uint8_t> file, size_t maxBodyBytes) {
  // Works only on its own arguments and touches no world state, which is what lets it run on a
  // worker.
  auto body = voxel::UnpackMapFile(std::move(file), maxBodyBytes);
  if (!body) return engine::Result<MapBody>::Fail(body.error());
  const auto layout = voxel::ChooseMapLayout(*body);
  if (!layout) return engine::Result<MapBody>::Fail(layout.error());
  return MapBody{std::move(*body), *layout};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Saving

voxel::MapEnvironment SimpleVoxelSystem::EnvironmentToSave() const {
  const SimpleVoxelUI* ui = voxelUI.get();
  // Without an interface or stored values the map still gets a valid record. ApplyEnvironment
  // turns index -1 into dropdown entry 0.
  if (!ui || !ui->environmentInfo) return {-1, 1.0f, 0};  // the default sky
  return {ui->environmentInfo->skyboxIndex, ui->environmentInfo->lightIntensity, ui->environmentInfo->weatherIndex};
}

engine::Status SimpleVoxelSystem::SaveMap(const std::string& mapName) {
  // Refused before anything is gathered or written, so a file already stored under this name stays
  // as it is.
  if (isMerged_) {
    engine::Log::Error(kMergedMapNotSaved);
    return engine::Status::Fail(kMergedMapNotSaved);
  }
  std::vector<voxel::MapVoxel> voxels;
  voxels.reserve(GetVoxelCount());
  // World cell = local cell + chunk coordinate * chunkSize. With a chunkSize of 16, local 7 in
  // chunk -2 is 7 - 32 = -25.
  for (SimpleVoxelChunk* chunk : GetAllChunks())
    for (const auto& [local, m] : chunk->GetAllVoxels()) voxels.push_back({local + chunk->chunkCoord * chunkSize, m});
  // Makes the record order depend on the cells alone, not on the order in which chunks and their
  // tables are walked.
  std::sort(voxels.begin(), voxels.end(),
            [](const voxel::MapVoxel& a, const voxel::MapVoxel& b) { return voxel::CellLess(a.pos, b.pos); });

  std::vector<voxel::PlacedPrefabData> props;
  // Stays an empty list when there is no prefab system; the light record is written either way.
  LightDataWrapper lights;
  if (const CustomPrefabSystem* system = customPrefabSystem.get()) {
    props = system->GetAllPlacedPrefabData();
    lights.list = system->GetAllPlacedPrefabLightData();
  }
  voxel::PackedMap packed =
      voxel::PackMapFile(voxel::EncodeMapBody(voxels, props, EnvironmentToSave(), engine::WriteRecord(lights)));

  // Starts out as the failure for an unusable name, so that case and a failed write share the
  // error path below.
  engine::Status written = engine::Status::Fail("地图名称无效: " + mapName);
  const auto path = MapDataSaver::GetMapFilePath(mapName);
  if (path) {
    written = engine::Files::CreateDirectories(path->parent_path());
    if (written) written = engine::Files::WriteFileAtomic(*path, packed.bytes);
  }
  if (!written) {
    engine::Log::Error("地图保存失败: " + written.error);
    ShowTip("保存失败" + mapName);
    return written;
  }
  engine::Log::Info(engine::Format("地图已保存(优化格式): {0}, 大小: {1} 字节", path->string(), packed.bytes.size()));
  ShowTip("已保存" + mapName);
  return written;
}

// ---------------------------------------------------------------------------------------------
// Loading

void SimpleVoxelSystem::LoadMap(const std::string& mapName, LoadCallback callback) {
  if (isLoading_) {
    // The flag belongs to the load already running, so the refusal must not clear it.
    engine::Log::Warning("地图正在读取中，已拒绝新的读取: " + mapName);
    if (callback) callback(false);
    return;
  }
  // Set before the routine starts, so a second request in the same frame is refused too.
  // LoadMapAsync sets it again for callers that start it directly.
  isLoading_ = true;
  StartRoutine(LoadMapAsync(mapName, std::move(callback)));
}

// Common exit for a file that cannot be used, called only while the old world is still intact.
// Partial buckets are dropped, and the flag is cleared before the callback, so the callback may
// start another load.
void SimpleVoxelSystem::FailLoad(const std::string& reason, const LoadCallback& onComplete) {
  engine::Log::Error("地图文件已损坏，未读取: " + reason);
  ShowTip("地图读取失败");
  tempChunkData_.clear();
  isLoading_ = false;
  if (onComplete) onComplete(false);
}

engine::Routine SimpleVoxelSystem::LoadMapAsync(std::string mapName, LoadCallback onComplete) {
  isLoading_ = true;
  // The editor's interface starts in the frame of the world's start: a small map read at once
  // would be done before it, and its environment would meet the interface's defaults.
  co_await engine::NextFrame();
  const auto path = MapDataSaver::GetMapFilePath(mapName);
  if (!path || !engine::Files::Exists(*path)) {
    engine::Log::Error("地图文件不存在: " + (path ? path->string() : mapName));
    isLoading_ = false;
    if (onComplete) onComplete(false);
    co_return;
  }
  engine::Log::Info("开始异步读取地图: " + path->string());
  // The same limit bounds the file as read and, in UnpackMap, the unpacked body.
  auto file = engine::Files::ReadAllBytes(*path, maxMapBodyBytes);
  if (!file) {
    FailLoad(file.error(), onComplete);
    co_return;
  }
  // A placeholder that both branches below overwrite.
  engine::Result<MapBody> unpacked = engine::Result<MapBody>::Fail("");
  if (!unpackMapsOnWorker) {
    unpacked = UnpackMap(std::move(*file), maxMapBodyBytes);
  } else {
    // A named task: GCC 12 mishandles a capturing lambda's temporary inside a co_await expression.
    const auto unpacking = engine::RunOnWorker(
        [bytes = std::move(*file), max = maxMapBodyBytes]() mutable { return UnpackMap(std::move(bytes), max); });
    auto done = co_await unpacking;
    // Two results are nested here: done tells whether the task itself ran, and its value whether
    // the unpacking worked. Either failure ends up in unpacked and takes the single exit below.
    unpacked = done ? std::move(*done) : engine::Result<MapBody>::Fail(done.error());
  }
  if (!unpacked) {
    FailLoad(unpacked.error(), onComplete);
    co_return;
  }
  MapBody& body = *unpacked;
  if (body.layout == voxel::MapLayout::Old) {
    engine::Log::Info("检测到旧格式地图文件，使用兼容模式读取");
    // The callback moves along with the bytes: from here ReadMapBody reports the outcome and
    // clears the flag, so nothing may be done with either after this point.
    co_await LoadMapOldFormat(std::move(body.bytes), std::move(onComplete));
  } else {
    co_await LoadMapNewFormat(std::move(body.bytes), std::move(onComplete));
  }
}

engine::Routine SimpleVoxelSystem::LoadMapNewFormat(std::vector<uint8_t> bytes, LoadCallback onComplete) {
  co_await ReadMapBody(std::move(bytes), voxel::MapLayout::Current, std::move(onComplete));
}

engine::Routine SimpleVoxelSystem::LoadMapOldFormat(std::vector<uint8_t> bytes, LoadCallback onComplete) {
  co_await ReadMapBody(std::move(bytes), voxel::MapLayout::Old, std::move(onComplete));
}

// Reads and checks the whole body first (bucketing voxels by chunk as it goes), then clears the
// world and builds it chunk by chunk. One work budget runs through every phase: whenever a
// frame's share is spent the load yields, so no frame waits on it for long, however large the map.
engine::Routine SimpleVoxelSystem::ReadMapBody(std::vector<uint8_t> body, voxel::MapLayout layout,
                                               LoadCallback onComplete) {
  isLoading_ = true;
  // The reader works on body, which lives in this routine's frame and so outlasts the yields.
  voxel::MapBodyReader reader(body, layout);
  if (auto s = reader.ReadVoxelCount(); !s) {
    FailLoad(s.error, onComplete);
    co_return;
  }
  voxel::WorkBudget budget(frameWorkBudgetSeconds, workClock);
  tempChunkData_.clear();
  const size_t maxChunks = MapChunkBudget();
  std::vector<engine::Vector3Int> affected;
  std::vector<engine::Vector3Int> lights;
  engine::Vector3Int lastChunk{0, 0, 0};
  // Remembers the bucket of the previous voxel, so a run of voxels in one chunk needs a single
  // table lookup. Null means nothing is remembered, and lastChunk is then not compared.
  std::vector<Bucket>* bucket = nullptr;
  for (int i = 0; i < reader.voxelCount(); ++i) {
    voxel::MapVoxel v;
    if (auto s = reader.ReadVoxel(v); !s) {
      FailLoad(s.error, onComplete);
      co_return;
    }
    if (v.material >= 0) {  // a stored "no voxel" is dropped
      const engine::Vector3Int c = GetChunkCoord(v.pos);
      if (!bucket || c != lastChunk) {
        auto [it, isNew] = tempChunkData_.try_emplace(c);
        if (isNew) affected.push_back(c);
        bucket = &it->second;
        lastChunk = c;
        // Checked as soon as a chunk is added, so the table exceeds the limit by one bucket at
        // most. Exactly maxChunks chunks still pass.
        if (tempChunkData_.size() > maxChunks) {
          FailLoad(engine::Format("地图超出内存预算: 多于 {0} 个区块", maxChunks), onComplete);
          co_return;
        }
      }
      bucket->push_back({GetLocalPos(v.pos), v.material});
      // Kept aside for now: lightSourcePositions still describes the old world, and
      // DetachAllChunks will empty it.
      if (materialLibrary && materialLibrary->IsEmissive(v.material)) lights.push_back(v.pos);
    }
    if ((i + 1) % kRecordsPerCheck == 0 && budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
      bucket = nullptr;  // a yield may let other code touch the table
    }
  }

  if (auto s = reader.ReadPropCount(); !s) {
    FailLoad(s.error, onComplete);
    co_return;
  }
  std::vector<voxel::PlacedPrefabData> props;
  // The count comes from the file, so the bytes left cap the reservation: a claimed 1,000,000
  // props with 1,600 bytes remaining reserve room for 100.
  props.reserve(std::min<size_t>(reader.propCount(), reader.remaining() / 16));
  int dropped = 0;
  for (int i = 0; i < reader.propCount(); ++i) {
    voxel::PlacedPrefabData p;
    const voxel::PropRecord record = reader.ReadProp(p);
    // A cut record ends the list but not the load: the props read so far are kept. Other unusable
    // records are counted and skipped.
    if (record == voxel::PropRecord::Cut) break;
    if (record == voxel::PropRecord::Read) props.push_back(p);
    else ++dropped;
    if ((i + 1) % kRecordsPerCheck == 0 && budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
  if (dropped > 0) engine::Log::Warning(engine::Format("已丢弃 {0} 个数据无效的预制体", dropped));
  const voxel::MapEnvironment env = reader.ReadEnvironment();
  std::string_view json;
  const voxel::ExtensionState extension = reader.ReadExtension(json);

  // The body is whole: replace the world. The old chunks go one by one within the budget (all at
  // once at the frame's end would be one long frame on a large map).
  if (budget.Spent()) {
    co_await engine::NextFrame();
    budget.Restart();
  }
  // The tables are emptied at once, before the first object goes, so code running during a yield
  // finds no old chunks in them. Since the loop yields, an object may be gone or already due for
  // destruction when its turn comes; both are skipped.
  for (const engine::Ref<engine::GameObject>& old : DetachAllChunks()) {
    if (engine::GameObject* go = old.get(); go && !go->destroyRequested()) go->scene().DestroyImmediate(*go);
    if (budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
  // Must come after DetachAllChunks, which clears this set. WriteBucket is given no light
  // positions, so they are added here.
  for (const engine::Vector3Int& p : lights) lightSourcePositions.insert(p);
  for (const engine::Vector3Int& c : affected) {
    // Raw writes only; the meshes follow in RebuildChunksWithinBudget once the buckets are all
    // written.
    WriteBucket(tempChunkData_, c);
    if (budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
  tempChunkData_.clear();
  // Logged before affected is moved away in the next call.
  engine::Log::Info(engine::Format("开始批量重建 {0} 个Chunk...", static_cast<int>(affected.size())));
  co_await RebuildChunksWithinBudget(std::move(affected), budget);

  // The loaded props replace the placed ones, even when the map has none.
  if (CustomPrefabSystem* system = customPrefabSystem.get()) {
    if (!props.empty()) engine::Log::Info(engine::Format("开始恢复 {0} 个预制体...", static_cast<int>(props.size())));
    system->ClearPlacedPrefabs();
  }
  for (const voxel::PlacedPrefabData& p : props) {
    CustomPrefabSystem* system = customPrefabSystem.get();  // a yield may have taken it away
    if (!system) break;
    system->RestorePlacedPrefab(p);
    if (budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
  // Runs after the restore loop, so it reaches the props just restored. The system is fetched
  // again, as the loop may have yielded.
  if (CustomPrefabSystem* system = customPrefabSystem.get())
    for (engine::GameObject* prop : system->GetAllPlacedPrefabs()) prop->isStatic = true;
  ApplyEnvironment(env);
  if (layout == voxel::MapLayout::Current) engine::Log::Info("地图异步读取完成");
  // Light data is applied to placed props, so this has to follow their restoration; the interface
  // is synced only afterwards.
  ApplyExtension(extension, json, layout);
  if (auto* ui = voxelUI.get()) ui->SyncPlacedPrefabLightData();
  // Cleared before the callback, so the callback can start the next load.
  isLoading_ = false;
  if (onComplete) onComplete(true);
}

// Stores the loaded values in environmentInfo, where EnvironmentToSave picks them up at the next
// save, then sets each control that exists and runs its handler. Without an interface the values
// are dropped.
void SimpleVoxelSystem::ApplyEnvironment(const voxel::MapEnvironment& env) {
  SimpleVoxelUI* ui = voxelUI.get();
  if (!ui) return;
  ui->environmentInfo = SimpleVoxelUI::EnvironmentInfo{env.skyboxIndex, env.lightIntensity, env.weatherIndex};
  if (auto* skybox = ui->skyboxDropdown.get()) {
    // The dropdown is one ahead of the stored index: -1, the default sky, is entry 0. The handler
    // below gets the dropdown's own value, not the stored index.
    skybox->SetValue(env.skyboxIndex + 1);
    skybox->RefreshShownValue();
    ui->OnSkyboxDropdownChanged(skybox->value());
  }
  if (auto* slider = ui->lightIntensitySlider.get()) {
    slider->SetValue(env.lightIntensity);
    ui->OnLightIntensitySliderChanged(env.lightIntensity);
  }
  if (auto* weather = ui->weatherDropdown.get()) {
    weather->SetValue(env.weatherIndex);
    weather->RefreshShownValue();
    // Sent as a message that needs no receiver, so an object without a weather handler is no
    // error.
    ui->gameObject().SendMessage("OnWeatherDropdownChanged", env.weatherIndex, /*requireReceiver=*/false);
  }
}

// How many chunks fit the budget at four bytes a cell. With a chunkSize of 16 a chunk takes 4,096
// * 4 = 16,384 bytes, so 64 MiB would allow 4,096 chunks. The lower bound of 1 prevents a division
// by zero, and size_t keeps the product out of int range limits.
size_t SimpleVoxelSystem::MapChunkBudget() const {
  const size_t side = static_cast<size_t>(std::max(chunkSize, 1));
  return mapCellBudgetBytes / (side * side * side * sizeof(int32_t));
}

// Nothing here fails the load: a damaged, absent or unparsable extension leaves the restored props
// as they are. An absent one is mentioned only for the current layout.
void SimpleVoxelSystem::ApplyExtension(voxel::ExtensionState state, std::string_view json, voxel::MapLayout layout) {
  if (state == voxel::ExtensionState::Damaged) engine::Log::Warning("扩展区长度无效，已跳过扩展区");
  if (state == voxel::ExtensionState::Absent) {
    if (layout == voxel::MapLayout::Current) engine::Log::Info("无扩展区，所有预制体灯光参数使用默认值");
    return;
  }
  // Reached by Damaged, which has already logged its warning.
  if (state != voxel::ExtensionState::Present) return;
  auto wrapper = engine::ReadRecord<LightDataWrapper>(json);
  if (!wrapper) {
    engine::Log::Warning("扩展区灯光数据无法解析: " + wrapper.error());
    return;
  }
  if (CustomPrefabSystem* system = customPrefabSystem.get()) system->ApplyLightDataToPrefabs(wrapper->list);
  engine::Log::Info(engine::Format("扩展区灯光数据已加载，数量: {0}", static_cast<int>(wrapper->list.size())));
}

// ---------------------------------------------------------------------------------------------
// Helpers and the size report

std::vector<uint8_t> SimpleVoxelSystem::CompressData(std::span<const uint8_t> data) {
  auto r = voxel::CompressData(data);
  // A failure comes back as an empty vector and its error text is dropped; DecompressData does the
  // same.
  return r ? std::move(*r) : std::vector<uint8_t>{};
}

std::vector<uint8_t> SimpleVoxelSystem::DecompressData(std::span<const uint8_t> data) {
  auto r = voxel::DecompressData(data);
  return r ? std::move(*r) : std::vector<uint8_t>{};
}

std::filesystem::path SimpleVoxelSystem::GetMapDir() {
  const std::filesystem::path dir = engine::Paths::PersistentDataPath() / MapDataSaver::kMapsFolder;
  // The result is ignored on purpose of the cast, so the path is returned even if the folder could
  // not be created.
  if (!engine::Files::IsDirectory(dir)) (void)engine::Files::CreateDirectories(dir);
  return dir;
}

std::optional<std::filesystem::path> SimpleVoxelSystem::GetMapFilePath(const std::string& mapName) {
  const std::filesystem::path dir = GetMapDir();
  // The name is checked before it becomes part of a path. GetMapDir has run by then, so the maps
  // folder is created even for a refused name.
  if (!MapDataSaver::IsSafeMapName(mapName)) return std::nullopt;
  return engine::Files::JoinChecked(dir, mapName + MapDataSaver::kMapFileExtension);
}
