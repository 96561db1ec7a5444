// The voxel world: registry and queries, edits for the start road, rebuild scheduling, the map
// start and the create/play switch. Ground is in simple_voxel_ground.cpp, the map file in
// simple_voxel_map.cpp.
#include "world/simple_voxel_system.h"

#include <chrono>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "mapeditor/map_data_saver.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "ui/ui_control.h"
#include "world/voxel_material_library.h"

namespace {

// Holds the world as a map from chunk coordinate to chunk component, with a second list that keeps
// the order of creation; both must change together. Raw cell writes create chunks on demand,
// queued chunks are remeshed in batches at most once per delay or at once when forced, and every
// mesh is built through one shared scratch buffer. StartMap prepares the camera, interface and
// previews, then loads a map or lays ground, and the mode switch follows from the completion
// callback. Each frame in create mode runs keys, previews, edits and pending rebuilds in that
// order.
constexpr const char* kLineToolOptions[] = {"关闭", "直线填充", "直角填充", "平面填充", "球体填充"};

}  // namespace

void SimpleVoxelSystem::Update() {
  auto* ui = voxelUI.get();
  if (!ui || !ui->isCreateMode) {
    // Forgetting the held state here means the first frame back in create mode cannot count as an
    // edit either.
    cursorHeldLastFrame_ = false;
    return;
  }
  HandleEditorKeys();
  if (ui->currentMode == SimpleVoxelUI::BuildMode::Voxel) {
    UpdatePreview();
    if (!enableLineMode) {
      // Line mode may have been turned off by the keys handled just above, so a preview left over
      // from it is removed here.
      if (IsLinePreviewShown()) HideLinePreview();
    } else if (lineStartPoint) {
      UpdateLinePreview(/*isDestroyMode=*/false);
    } else if (destroyLineStartPoint) {
      UpdateLinePreview(/*isDestroyMode=*/true);
    }
  } else {
    HidePreview();
  }
  // With the cursor free a click belongs to the interface, and the click that holds it again is
  // not an edit: edits need the cursor held since the frame before.
  const bool held = isCursorHeld ? isCursorHeld() : engine::Cursor::lockState() == engine::CursorLockMode::Locked;
  if (held && cursorHeldLastFrame_) HandleVoxelInteraction();
  cursorHeldLastFrame_ = held;
  // Runs last so that chunks queued earlier in this frame can be rebuilt in it if the delay has
  // already passed.
  ProcessDelayedRebuild();
}

void SimpleVoxelSystem::HandleEditorKeys() {
  using engine::Input;
  using engine::KeyCode;
  const int size = materialLibrary ? materialLibrary->size() : 0;
  // Wraps round at the end: with 3 materials, index 2 goes to (2 + 1) % 3 = 0. The size test also
  // keeps the modulo from dividing by zero.
  if (Input::GetKeyDown(KeyCode::E) && size > 0) SetCurrentMaterial((currentMaterialIndex + 1) % size);
  // Key 1 selects index 0 and key 9 index 8. Keys beyond the library's size are harmless, as
  // SetCurrentMaterial ignores an index out of range.
  for (int i = 0; i < 9; ++i)
    if (Input::GetKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + i))) SetCurrentMaterial(i);
  if (Input::GetKeyDown(KeyCode::L)) ToggleLineMode();
  if (Input::GetKeyDown(KeyCode::O)) CycleLineAlgorithm();
  if (Input::GetKeyDown(KeyCode::Z)) Undo();
}

// Chunk objects are children of the world's object and usually go with it; when only the world
// component goes, they are destroyed here.
void SimpleVoxelSystem::OnDestroy() {
  CleanupLinePreview();
  for (const engine::Vector3Int& c : chunkOrder_)
    if (SimpleVoxelChunk* chunk = FindChunk(c); chunk && !chunk->gameObject().destroyRequested())
      gameObject().scene().DestroyImmediate(chunk->gameObject());
  chunks_.clear();
  chunkOrder_.clear();
  engine::ReleaseSingleton(this, Instance);
}

// ---------------------------------------------------------------------------------------------
// Registry and queries

const voxel::ChunkCells* SimpleVoxelSystem::CellSource::Chunk(const engine::Vector3Int& chunkCoord) const {
  // A missing chunk is answered with null and not created, so reading neighbours while meshing
  // never grows the registry.
  const SimpleVoxelChunk* chunk = world->FindChunk(chunkCoord);
  return chunk ? &chunk->cells() : nullptr;
}

SimpleVoxelChunk* SimpleVoxelSystem::FindChunk(const engine::Vector3Int& chunkCoord) const {
  auto it = chunks_.find(chunkCoord);
  return it == chunks_.end() ? nullptr : it->second.get();
}

SimpleVoxelChunk& SimpleVoxelSystem::GetOrCreateChunk(const engine::Vector3Int& c) {
  // Asking twice for a coordinate gives the same chunk, which keeps chunkOrder_ free of duplicates
  // as long as the registered component lives.
  if (SimpleVoxelChunk* existing = FindChunk(c)) return *existing;
  engine::GameObject& go =
      gameObject().scene().CreateObject(engine::Format("Chunk_{0}_{1}_{2}", c.x, c.y, c.z), &transform());
  // The chunk's lowest corner: with a chunk size of 16, chunk (-1, 0, 2) sits at (-16, 0, 32).
  go.transform().SetPosition(engine::Vector3(c * chunkSize));
  auto& chunk = go.AddComponent<SimpleVoxelChunk>();
  chunk.SetMaterials(GetAllMaterials());
  chunk.Initialise(*this, c, chunkSize);
  chunks_[c] = chunk;
  chunkOrder_.push_back(c);
  return chunk;
}

bool SimpleVoxelSystem::HasVoxel(const engine::Vector3Int& worldPos) const {
  // Emptiness is a negative index, since index 0 is a real library entry.
  return GetVoxelData(worldPos).materialIndex >= 0;
}

SimpleVoxelSystem::VoxelData SimpleVoxelSystem::GetVoxelData(const engine::Vector3Int& worldPos) const {
  const SimpleVoxelChunk* chunk = FindChunk(GetChunkCoord(worldPos));
  // A cell in a chunk that does not exist reads as a default VoxelData, so callers need no check
  // for the chunk first.
  return chunk ? chunk->GetVoxelData(GetLocalPos(worldPos)) : VoxelData();
}

// Returns a snapshot of plain pointers in creation order. It is good only until a chunk is
// destroyed, so it must not be kept across frames.
std::vector<SimpleVoxelChunk*> SimpleVoxelSystem::GetAllChunks() const {
  std::vector<SimpleVoxelChunk*> out;
  out.reserve(chunkOrder_.size());
  for (const engine::Vector3Int& c : chunkOrder_)
    if (SimpleVoxelChunk* chunk = FindChunk(c)) out.push_back(chunk);
  return out;
}

int SimpleVoxelSystem::GetVoxelCount() const {
  int n = 0;
  for (SimpleVoxelChunk* chunk : GetAllChunks()) n += chunk->voxelCount();
  return n;
}

void SimpleVoxelSystem::SetCurrentMaterial(int materialIndex) {
  const int size = materialLibrary ? materialLibrary->size() : 0;
  if (materialIndex < 0 || materialIndex >= size) return;
  currentMaterialIndex = materialIndex;
  const VoxelMaterialInfo* info = materialLibrary->Find(materialIndex);
  std::string name = "无材质";
  // The display name comes first, then the name of the render material, then an empty string. The
  // default text remains only when the library has no entry at this index.
  if (info) name = !info->displayName.empty() ? info->displayName : (info->material ? info->material->name : "");
  engine::Log::Info(engine::Format("切换到材质 {0}: {1}", materialIndex + 1, name));
  if (auto* ui = voxelUI.get()) ui->RefreshMaterialList();
}

namespace {

constexpr const char* kVoxelShader = "Custom/VoxelLit";

std::shared_ptr<engine::Texture2D> LoadTexture(const std::string& path) {
  if (path.empty()) return nullptr;
  // A failed load is logged and becomes null, so the material is still made, just without that
  // texture.
  auto texture = engine::Texture2D::Load(engine::Paths::AssetsPath() / path);
  if (!texture) {
    engine::Log::Warning("体素贴图读取失败: " + path);
    return nullptr;
  }
  return *texture;
}

// A render material made from a library entry: its colour and texture, the brightness cap, and
// for emissive entries the glow of the material itself.
engine::MaterialPtr MakeRenderMaterial(const VoxelMaterialInfo& info) {
  // The entry must have a material, as it is dereferenced unchecked; GetAllMaterials tests for it
  // before calling.
  const VoxelRenderMaterial& source = *info.material;
  auto material = std::make_shared<engine::Material>(
      engine::Shader::Find(source.shader.empty() ? kVoxelShader : source.shader));
  material->name = source.name;
  material->SetColor(source.color);
  if (auto texture = LoadTexture(source.texture)) material->SetMainTexture(texture);
  // Needs both a cap in the entry and a shader that has the property, since an entry may name a
  // shader of its own.
  if (source.maxBrightness && material->HasProperty("_MaxBrightness"))
    material->SetFloat("_MaxBrightness", *source.maxBrightness);
  if (source.color.a < 1.0f) material->blend = engine::MaterialBlend::Alpha;
  if (info.isEmissive) {
    material->EnableKeyword("_EMISSION_ON");
    if (auto map = LoadTexture(info.emissionMap)) material->SetTexture("_EmissionMap", map);
    material->SetColor("_EmissionColor", info.emissionColor);
    material->SetFloat("_EmissionIntensity", info.selfBrightness);
  }
  return material;
}

}  // namespace

// Builds the render materials on first use and returns the cached list afterwards. Slot i always
// belongs to library entry i: an entry without a material leaves a null in its slot instead of
// shifting the later ones, so users of the list must test for null.
const std::vector<engine::MaterialPtr>& SimpleVoxelSystem::GetAllMaterials() {
  if (areMaterialsCached) return cachedMaterials;
  cachedMaterials.clear();
  materialsAoStrength_ = -1;  // the new ones get theirs at the next mesh
  if (materialLibrary) {
    cachedMaterials.resize(materialLibrary->size());
    for (int i = 0; i < materialLibrary->size(); ++i) {
      const VoxelMaterialInfo* info = materialLibrary->Find(i);
      if (info && info->material) cachedMaterials[i] = MakeRenderMaterial(*info);
    }
  }
  areMaterialsCached = true;
  return cachedMaterials;
}

// ---------------------------------------------------------------------------------------------
// Edits

void SimpleVoxelSystem::CollectAffectedChunks(const engine::Vector3Int& pos, ChunkSet& out) const {
  // A cell on a chunk's border also touches the faces of the chunk next door. With a chunk size of
  // 16, local (0, 5, 15) adds the cell's own chunk, the one at x - 1 and the one at z + 1.
  const engine::Vector3Int c = GetChunkCoord(pos);
  const engine::Vector3Int local = GetLocalPos(pos);
  out.insert(c);
  for (int axis = 0; axis < 3; ++axis) {
    engine::Vector3Int step{0, 0, 0};
    step[axis] = 1;
    if (local[axis] == 0) out.insert(c - step);
    if (local[axis] == chunkSize - 1) out.insert(c + step);
  }
}

// ---------------------------------------------------------------------------------------------
// Rebuild scheduling

voxel::MeshSettings SimpleVoxelSystem::CurrentMeshSettings() const {
  // Read afresh for each mesh, so a changed setting shows in a chunk only once that chunk is
  // rebuilt.
  voxel::MeshSettings s;
  s.greedy = UiControl::greedyMeshingEnabled;
  s.vertexAO = enableVertexAO;
  s.aoStrength = aoStrength;
  s.maxGreedyQuadSize = maxGreedyQuadSize;
  s.lightMaxDistance = lightMaxDistance;
  return s;
}

// The returned buffers are the shared scratch, overwritten by the next call. The caller must use
// or copy them before another chunk is meshed.
voxel::ChunkMeshBuffers& SimpleVoxelSystem::MeshChunk(const SimpleVoxelChunk& chunk,
                                                       std::span<const voxel::LightSourceData> lights) {
  cellSource_.world = this;
  voxel::ChunkMeshInput in;
  in.cells = &chunk.cells();
  in.chunkCoord = chunk.chunkCoord;
  in.world = &cellSource_;
  in.library = materialLibrary.get();
  in.lights = lights;
  in.settings = CurrentMeshSettings();
  mesher_.Build(in, meshScratch_);
  // The meshes carry AO counts; the shader turns them into shade with the strength they were
  // merged for.
  if (materialsAoStrength_ != aoStrength) {
    for (const engine::MaterialPtr& m : GetAllMaterials())
      if (m && m->HasProperty("_AoStrength")) m->SetFloat("_AoStrength", aoStrength);
    // Set after the loop, because GetAllMaterials may rebuild its cache there and reset this value
    // to -1.
    materialsAoStrength_ = aoStrength;
  }
  return meshScratch_;
}

void SimpleVoxelSystem::RebuildIfPresent(const engine::Vector3Int& chunkCoord) {
  if (SimpleVoxelChunk* chunk = FindChunk(chunkCoord)) chunk->RebuildMesh();
}

void SimpleVoxelSystem::AddPendingRebuildChunk(const engine::Vector3Int& chunkCoord) {
  // A set, so many edits in one chunk within the delay cost a single rebuild.
  pendingRebuildChunks.insert(chunkCoord);
}

void SimpleVoxelSystem::ProcessDelayedRebuild() {
  if (pendingRebuildChunks.empty() || isRebuildScheduled) return;
  // If the last rebuild is long enough ago the work is done now; otherwise one routine is started,
  // and chunks queued meanwhile join its batch.
  if (engine::Time::time() - lastRebuildTime >= REBUILD_DELAY) {
    PerformDelayedRebuild();
    return;
  }
  // Set before the routine starts, so that later frames do not start another one.
  isRebuildScheduled = true;
  StartRoutine(ScheduleRebuild());
}

engine::Routine SimpleVoxelSystem::ScheduleRebuild() {
  co_await engine::Wait(REBUILD_DELAY);
  // The set may have been emptied by a forced rebuild during the wait; the call then returns at
  // once and leaves lastRebuildTime alone.
  PerformDelayedRebuild();
  isRebuildScheduled = false;
}

void SimpleVoxelSystem::PerformDelayedRebuild() {
  if (pendingRebuildChunks.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  int rebuilt = 0;
  for (const engine::Vector3Int& c : pendingRebuildChunks)
    if (SimpleVoxelChunk* chunk = FindChunk(c)) {
      chunk->RebuildMesh();
      ++rebuilt;
    }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  engine::Log::Info(engine::Format("延迟重建完成: {0}个区块, 耗时: {1:F3}ms", rebuilt, ms));
  pendingRebuildChunks.clear();
  lastRebuildTime = engine::Time::time();
}

void SimpleVoxelSystem::ForceImmediateRebuild() {
  if (pendingRebuildChunks.empty()) {
    engine::Log::Info("没有待重建的区块");
    return;
  }
  PerformDelayedRebuild();
  engine::Log::Info("强制立即重建完成");
}

void SimpleVoxelSystem::RebuildAffectedChunks(const std::vector<engine::Vector3Int>& positions) {
  tempAffectedChunks_.clear();
  // Positions are reduced to their chunks first, so a hundred cells in one chunk rebuild it once.
  // Neighbouring chunks are not added here, unlike in CollectAffectedChunks.
  for (const engine::Vector3Int& p : positions) tempAffectedChunks_.insert(GetChunkCoord(p));
  for (const engine::Vector3Int& c : tempAffectedChunks_) RebuildIfPresent(c);
}

void SimpleVoxelSystem::RebuildChunksInLightRadius(const engine::Vector3Int& lightPos, float radius) {
  const engine::Vector3Int c = GetChunkCoord(lightPos);
  // Half the width of the cube of chunks to search. With a chunk size of 16 and a radius of 10 it
  // is ceil(0.625) + 1 = 2, so 5 chunks along each axis are looked up.
  const int r = static_cast<int>(std::ceil(radius / static_cast<float>(chunkSize))) + 1;
  // Half the chunk's diagonal plus the light's radius, which treats the chunk as a sphere around
  // its centre. For size 16 and radius 10 that is about 13.86 + 10 = 23.86.
  const float reach = static_cast<float>(chunkSize) * 1.732f * 0.5f + radius;
  const float half = static_cast<float>(chunkSize) * 0.5f;
  for (int dx = -r; dx <= r; ++dx)
    for (int dy = -r; dy <= r; ++dy)
      for (int dz = -r; dz <= r; ++dz) {
        const engine::Vector3Int cc = c + engine::Vector3Int(dx, dy, dz);
        SimpleVoxelChunk* chunk = FindChunk(cc);
        if (!chunk) continue;
        const engine::Vector3 centre = engine::Vector3(cc * chunkSize) + engine::Vector3(half);
        if (engine::Vec3::Distance(centre, engine::Vector3(lightPos)) <= reach) chunk->RebuildMesh();
      }
}

// ---------------------------------------------------------------------------------------------
// Start road and mode switch

void SimpleVoxelSystem::StartMap() {
  Instance = this;
  engine::GameObject* camera = engine::GameObject::FindWithTag("MainCamera");
  if (!camera) {
    engine::Log::Error("无法找到主相机！");
    return;
  }
  // Must come before InitializeHighlightSystem, which hands this camera to the highlighter it
  // creates.
  mainCamera = camera;

  if (auto* dropdown = lineAlgorithmDropdown.get()) {
    dropdown->ClearOptions();
    dropdown->AddOptions(std::vector<std::string>(std::begin(kLineToolOptions), std::end(kLineToolOptions)));
    // Set without notifying, and before the subscription, so that filling the list does not count
    // as the user choosing an algorithm.
    dropdown->SetValueWithoutNotify(static_cast<int>(lineAlgorithm));
    lineDropdownToken_ = dropdown->onValueChanged.Subscribe([this](int v) { OnLineAlgorithmChanged(v); });
  }
  if (auto* ui = voxelUI.get()) {
    createModeToken_ = ui->createModeChanged.Subscribe([this](bool create) {
      SetHighlightEnabled(create);
      SetPreviewEnabled(create);
      SwitchToCreateMode(create);
    });
    ui->SetmodeDropdownValue();
  }
  if (enableHighlight) InitializeHighlightSystem();
  ShowControls();
  InitPreviewCube();

  const configuration* config = configuration::instance;
  const std::string mapName = config ? config->mapData.mapName : std::string();
  const bool isPlayer = config && config->isPlayer;
  const auto path = MapDataSaver::GetMapFilePath(mapName);
  // A name that yields no path is treated like a missing file, and so as a new map.
  RunStartRoad(isPlayer, path && engine::Files::Exists(*path), mapName);
}

// Play or edit an existing map, or lay the ground of a new one. The editor switches mode only
// once the world is complete, and the start never saves the map.
void SimpleVoxelSystem::RunStartRoad(bool isPlayer, bool fileExists, const std::string& mapName) {
  auto* ui = voxelUI.get();
  // A player with a file loads and plays it. Without a file, player and editor alike get a new
  // map, and only the mode at the end differs. An editor with a file falls through to the last
  // load.
  if (isPlayer && fileExists) {
    LoadMap(mapName, [this](bool loaded) {
      if (!loaded) return OnStartMapFailed();
      if (auto* u = voxelUI.get())
        if (auto* button = u->switchModeButton.get()) button->SetActive(false);
      SwitchEditorMode(false);
    });
    return;
  }
  if (!fileExists) {
    if (ui)
      if (auto* button = ui->switchModeButton.get()) button->SetActive(!isPlayer);
    if (generateGroundOnStart) {
      // The ground is laid by a routine, so the mode switch waits in the completion callback and
      // must not be moved behind this call.
      StartRoutine(GenerateGroundAsyncWithProgress(
          [](float p) { engine::Log::Info(engine::Format("地面生成进度: {0:P0}", p)); },
          [this, isPlayer] { OnGroundComplete(isPlayer); }));
    } else {
      SwitchEditorMode(!isPlayer);
    }
    return;
  }
  LoadMap(mapName, [this](bool loaded) {
    if (!loaded) return OnStartMapFailed();
    if (auto* u = voxelUI.get())
      if (auto* button = u->switchModeButton.get()) button->SetActive(true);
    SwitchEditorMode(true);
  });
}

// A map that cannot be read starts nothing: no mode switch, no match, nothing saved; the player
// is told and taken back to the menu.
void SimpleVoxelSystem::OnStartMapFailed() {
  engine::Log::Error("地图加载失败，返回大厅");
  if (auto* hud = UiControl::Instance) hud->ShowTip(kMapLoadFailedTip);
  // The delay leaves the tip on screen for a while before the scene is left.
  Invoke(&SimpleVoxelSystem::ReturnToMenu, kReturnAfterFailedLoadSeconds);
}

void SimpleVoxelSystem::ReturnToMenu() {
  if (auto* hud = UiControl::Instance) hud->ReturnLobby();
  else engine::SceneManager::LoadScene(UiControl::kMenuScene);
}

void SimpleVoxelSystem::OnGroundComplete(bool isPlayer) {
  engine::Log::Info("地面加载完毕，可以进入游戏");
  // The mode is switched before the player is set up, so chunk colliders are already in their
  // final state by then.
  SwitchEditorMode(!isPlayer);
  if (Game::Instance) Game::Instance->InitPlayer();
}

// The editor sets its flag and calls back into SwitchToCreateMode; without an editor the world
// switches on its own.
void SimpleVoxelSystem::SwitchEditorMode(bool createMode) {
  if (auto* ui = voxelUI.get()) ui->SwitchToCreateMode(createMode, /*saveWhenLeaving=*/false);
  else SwitchToCreateMode(createMode);
}

void SimpleVoxelSystem::InitializeHighlightSystem() {
  VoxelHighlightSystem* found = gameObject().scene().FindObjectOfType<VoxelHighlightSystem>();
  // Destroy does not act at once, so turning the highlight off and on again quickly could find the
  // object that is about to go.
  if (found && found->gameObject().destroyRequested()) found = nullptr;
  if (!found) {
    found = &gameObject().scene().CreateObject("VoxelHighlightSystem").AddComponent<VoxelHighlightSystem>();
    // Only a newly made highlighter gets the world's camera and colour; one already in the scene
    // keeps its own.
    found->cameraTransform = mainCamera;
    found->highlightColor = highlightColor;
  }
  highlightSystem = *found;
  engine::Log::Info("方块高亮系统已初始化");
}

void SimpleVoxelSystem::SetHighlightEnabled(bool enabled) {
  enableHighlight = enabled;
  if (enabled && !highlightSystem) InitializeHighlightSystem();
  if (!enabled)
    if (auto* h = highlightSystem.get()) {
      gameObject().scene().Destroy(h->gameObject());
      highlightSystem = nullptr;
    }
}

void SimpleVoxelSystem::SwitchToCreateMode(bool isCreateMode) {
  engine::Log::Info(std::string("切换到") + (isCreateMode ? "创造" : "非创造") + "模式，更新customPrefab碰撞体状态");
  const std::vector<SimpleVoxelChunk*> all = GetAllChunks();
  for (SimpleVoxelChunk* chunk : all) {
    chunk->SetCustomPrefabCollidersEnabled(isCreateMode);
    chunk->gameObject().isStatic = !isCreateMode;
  }
  // A line begun but not finished must not survive into play mode.
  if (!isCreateMode) ForceCleanupLineMode();
  engine::Log::Info(engine::Format("已更新 {0} 个Chunk的customPrefab碰撞体状态", static_cast<int>(all.size())));
}

void SimpleVoxelSystem::SetVoxelRaw(const engine::Vector3Int& worldPos, int materialIndex) {
  // A remembered aim could point at a cell that this write changes, so it is dropped first.
  InvalidateAim();
  // Makes the chunk if needed but asks for no rebuild; after a batch of writes the caller has to
  // rebuild the chunks itself.
  GetOrCreateChunk(GetChunkCoord(worldPos)).SetVoxelRaw(GetLocalPos(worldPos), materialIndex);
  if (materialLibrary && materialLibrary->IsEmissive(materialIndex)) lightSourcePositions.insert(worldPos);
}

void SimpleVoxelSystem::RebuildAllChunks() {
  for (SimpleVoxelChunk* chunk : GetAllChunks()) chunk->RebuildMesh();
}

engine::Routine SimpleVoxelSystem::RebuildAllChunksWithinBudget() {
  voxel::WorkBudget budget(frameWorkBudgetSeconds, workClock);
  // The list is passed by value, so chunks created while this routine waits do not disturb the
  // loop. The budget is passed by reference and lives in this routine until the inner one ends.
  co_await RebuildChunksWithinBudget(chunkOrder_, budget);  // the chunks as the rebuild starts
}

// The budget is the caller's, which waits on this routine meanwhile.
engine::Routine SimpleVoxelSystem::RebuildChunksWithinBudget(std::vector<engine::Vector3Int> coords,
                                                             voxel::WorkBudget& budget) {
  for (const engine::Vector3Int& c : coords) {
    // Looked up again on each turn, because a chunk may have been destroyed during a frame spent
    // waiting.
    SimpleVoxelChunk* chunk = FindChunk(c);
    if (!chunk) continue;
    chunk->RebuildMesh();
    // Tested after the rebuild, so at least one chunk is finished per frame however small the
    // budget is.
    if (budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
}

SimpleVoxelSystem* CreateAuthoredVoxelWorld(engine::Scene& scene) {
  // The library is read before anything is created, so a failure returns null and leaves the scene
  // untouched. The map itself is not started here.
  auto library = voxel::LoadVoxelMaterialLibrary();
  if (!library) {
    engine::Log::Error("体素材质库读取失败: " + library.error());
    return nullptr;
  }
  auto& world = scene.CreateObject("SimpleVoxelSystem").AddComponent<SimpleVoxelSystem>();
  world.materialLibrary = *library;
  return &world;
}
