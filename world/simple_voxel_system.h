// The voxel world of a built-map scene: the singleton, the chunk registry and its coordinate
// maths, voxel queries, the material library, chunk rebuild scheduling, the map start road, the
// create/play switch, ground generation, and the voxel map file's save and load routines.
//
//   auto& world = scene.CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
//   world.materialLibrary = library;           // the authored palette
//   world.StartMap();                          // called by the match driver
//
// Sections: settings and fields, registry and queries, rebuild scheduling, start road and mode
// switch, ground (simple_voxel_ground.cpp), map file (simple_voxel_map.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/simple_voxel_ui.h"
#include "ui/control_values.h"
#include "world/chunk_mesher.h"
#include "world/map_file.h"
#include "world/simple_voxel_chunk.h"
#include "world/voxel_collision_cells.h"
#include "world/voxel_coords.h"
#include "world/voxel_types.h"
#include "world/voxel_undo.h"
#include "world/voxel_highlight_system.h"
#include "world/work_budget.h"
#include "world/world_settings.h"

class SimpleVoxelSystem : public engine::Component {
 public:
  using VoxelData = ::VoxelData;
  using LineAlgorithm = ::LineAlgorithm;
  using ChunkSet = std::unordered_set<engine::Vector3Int, voxel::CellHash>;
  using CellSet = std::unordered_set<engine::Vector3Int, voxel::CellHash>;
  using LoadCallback = std::function<void(bool ok)>;

  static inline SimpleVoxelSystem* Instance = nullptr;
  static constexpr float REBUILD_DELAY = 0.1f;
  static constexpr const char* kMapLoadFailedTip = "地图加载失败";
  static constexpr float kReturnAfterFailedLoadSeconds = 3;
  static constexpr const char* kMergedMapNotSaved = "地图已合并，无法保存";

  // ---- fields, in the world's declaration order (editor previews, undo and sounds belong to
  // their own issues)
  engine::Ref<CustomPrefabSystem> customPrefabSystem;
  std::shared_ptr<const VoxelMaterialLibrary> materialLibrary;
  int currentMaterialIndex = 0;
  engine::Ref<DropdownControl> lineAlgorithmDropdown;
  int mapSize = 50;
  int groundHeight = 0;
  bool generateGroundOnStart = true;
  int chunkSize = voxel::kDefaultChunkSize;  // fixed once the first chunk exists
  bool enableHighlight = false;
  float lightMaxDistance = 8.0f;
  float lightIntensityMultiplier = 1.5f;
  bool enableLineMode = false;
  LineAlgorithm lineAlgorithm = LineAlgorithm::Improved;
  std::optional<engine::Vector3Int> lineStartPoint;
  std::optional<engine::Vector3Int> destroyLineStartPoint;
  int maxUndoSteps = 70;
  // The most cells a line-tool shape may visit, counted before the path is computed.
  int64_t maxLinePathCells = world_settings::kMaxLinePathCells;
  static constexpr const char* kLineTooLargeTip = "填充范围过大，请缩小范围";
  UndoHistory undoHistory;
  // Scratch lists of the edits, reused (capacity grown once).
  std::vector<VoxelData> tempOriginalData;
  std::vector<VoxelData> tempNewData;
  std::vector<engine::Vector3Int> tempPositions;
  // Undo statistics, in seconds of real time.
  float lastUndoTime = 0;
  int totalUndoOperations = 0;
  float totalUndoTime = 0;
  CellSet lightSourcePositions;
  ChunkSet pendingRebuildChunks;
  float lastRebuildTime = 0;
  bool isRebuildScheduled = false;
  engine::Ref<engine::GameObject> mainCamera;
  std::vector<engine::MaterialPtr> cachedMaterials;
  bool areMaterialsCached = false;
  CellSet roadPointPositions;
  engine::Ref<SimpleVoxelUI> voxelUI;
  float aoStrength = 0.8f;
  bool enableVertexAO = true;
  int maxGreedyQuadSize = 8;
  // Caps on map files, which come from outside: the unpacked body, and the cell storage of the
  // chunks a map creates (chunkSize^3 int32 cells each).
  size_t maxMapBodyBytes = voxel::kMaxMapBodyBytes;
  size_t mapCellBudgetBytes = world_settings::kMapCellBudgetBytes;
  // A map load's and ground generation's work per frame, and the clock it is measured on (the
  // steady clock when empty; tests step their own).
  double frameWorkBudgetSeconds = world_settings::kFrameWorkBudgetSeconds;
  voxel::WorkClock workClock;
  // A map file is unpacked (and its body walked) on a worker, however well it packs: its size says
  // little of the body's. Tests that count frames unpack in the frame that reads the file.
  bool unpackMapsOnWorker = true;
  int layer = 1 << SimpleVoxelChunk::kChunkLayer;  // what aimed edits cast against
  static constexpr float kEditReach = 20;
  // Desktop input, filled by the built-map scene (world/ sees neither the player's input nor its
  // cursor manager): whether the touch controls are the input, and whether the cursor is held
  // (the engine cursor's lock when unset).
  std::function<bool()> isTouchInput;
  std::function<bool()> isCursorHeld;
  // Placement preview: a wireframe cube on the empty cell in front of the aimed face.
  engine::Ref<engine::GameObject> previewCube;
  engine::Ref<engine::MeshRenderer> previewRenderer;
  bool isPreviewActive = false;
  engine::Vector3Int lastPreviewPos{0, 0, 0};
  engine::Color previewColor{1, 1, 1, 0.5f};
  engine::MaterialPtr previewMaterial;
  float wireframeLineWidth = 0.05f;
  // Line preview: a wireframe of the pending shape's cells, made on first use.
  engine::Ref<engine::GameObject> linePreviewCube;
  engine::Ref<engine::MeshRenderer> linePreviewRenderer;
  engine::Color linePreviewColor{0, 1, 0, 0.7f};
  engine::Color destroyLinePreviewColor{1, 0, 0, 0.7f};
  engine::MaterialPtr linePreviewMaterial;
  engine::Ref<VoxelHighlightSystem> highlightSystem;
  engine::Color highlightColor{1, 1, 0, 0.3f};
  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClipPtr buildVoxelClip;
  engine::AudioClipPtr destroyVoxelClip;
  // The real-time clock undo is timed on (the steady clock when empty; tests step their own).
  voxel::WorkClock realtimeClock;

  void Update() override;
  void OnDestroy() override;

  // ---- registry and queries
  engine::Vector3Int GetChunkCoord(const engine::Vector3Int& pos) const { return voxel::GetChunkCoord(pos, chunkSize); }
  engine::Vector3Int GetLocalPos(const engine::Vector3Int& pos) const { return voxel::GetLocalPos(pos, chunkSize); }
  SimpleVoxelChunk& GetOrCreateChunk(const engine::Vector3Int& chunkCoord);
  // Writes a cell straight into its chunk (no undo, no rebuild) and records an emissive one as a
  // light, as a map load does; for worlds built in code, meshed once at the end.
  void SetVoxelRaw(const engine::Vector3Int& worldPos, int materialIndex);
  void RebuildAllChunks();
  // The same while the game runs: over as many frames as the work budget needs.
  engine::Routine RebuildAllChunksWithinBudget();
  SimpleVoxelChunk* FindChunk(const engine::Vector3Int& chunkCoord) const;
  bool HasVoxel(const engine::Vector3Int& worldPos) const;
  VoxelData GetVoxelData(const engine::Vector3Int& worldPos) const;
  std::vector<SimpleVoxelChunk*> GetAllChunks() const;  // registration order
  int GetVoxelCount() const;
  int GetChunkCount() const { return static_cast<int>(chunkOrder_.size()); }
  void SetCurrentMaterial(int materialIndex);
  // One render material per library entry (empty slots for entries without one), built once.
  const std::vector<engine::MaterialPtr>& GetAllMaterials();

  // ---- edits (simple_voxel_edits.cpp): each records one undo entry and rebuilds each touched
  // chunk once
  void CreateVoxel(const engine::Vector3Int& pos, int materialIndex);
  void DestroyVoxel(const engine::Vector3Int& pos);
  void CreateVoxelsBatch(const std::vector<engine::Vector3Int>& positions, int materialIndex);
  void DestroyVoxelsBatch(const std::vector<engine::Vector3Int>& positions);
  void CreateFillOperation(const std::vector<engine::Vector3Int>& positions, int materialIndex);
  void DestroyFillOperation(const std::vector<engine::Vector3Int>& positions);
  void CollectAffectedChunks(const engine::Vector3Int& worldPos, ChunkSet& out) const;
  // Aimed edits from the frame's camera (20 units, mask `layer`): the build mode's placing or
  // removing, a voxel or a prop.
  void PlaceVoxel();
  void DestroyVoxel();
  // The frame camera's ray onto a chunk (20 units, mask `layer`), cast once per frame and camera
  // pose, and again after any change of cells: the edits, both previews and the outline share it.
  struct ChunkAim {
    SimpleVoxelChunk* chunk = nullptr;
    engine::RaycastHit hit;
  };
  const std::optional<ChunkAim>& AimOfFrame() const;
  int aimCasts() const { return aimCasts_; }
  // The cell an aim would place into (the hit face's outside) or remove (its inside); none without
  // a chunk hit.
  std::optional<engine::Vector3Int> AimedCell(bool place) const;
  // The frame's camera (Camera::main()) forward ray; false without a camera or a hit.
  static bool CastCameraRay(float reach, int mask, engine::RaycastHit& hit);
  // Mouse edits of the frame: nothing in touch mode or without a camera.
  void HandleVoxelInteraction();
  void DestroyCustomPrefab();

  // ---- undo history (simple_voxel_edits.cpp)
  void RecordPlaceOperation(const std::vector<engine::Vector3Int>& positions,
                            const std::vector<VoxelData>& originals, const std::vector<VoxelData>& news);
  void RecordFillOperation(const std::vector<engine::Vector3Int>& positions,
                           const std::vector<VoxelData>& originals, const std::vector<VoxelData>& news);
  void RecordDestroyOperation(const std::vector<engine::Vector3Int>& positions,
                              const std::vector<VoxelData>& originals);
  void Undo();
  bool CanUndo() const { return !undoHistory.empty(); }
  int GetUndoHistoryCount() const { return static_cast<int>(undoHistory.size()); }
  void ClearUndoHistory();
  void GetUndoPerformanceStats() const;
  void SmartAdjustUndoSteps();

  // ---- rebuild scheduling
  void AddPendingRebuildChunk(const engine::Vector3Int& chunkCoord);
  void ProcessDelayedRebuild();
  void PerformDelayedRebuild();
  void ForceImmediateRebuild();
  int GetPendingRebuildCount() const { return static_cast<int>(pendingRebuildChunks.size()); }
  void RebuildAffectedChunks(const std::vector<engine::Vector3Int>& positions);
  void RebuildChunksInLightRadius(const engine::Vector3Int& lightPos, float radius);
  // Meshes one chunk into the world's shared buffers (valid until the next call).
  voxel::ChunkMeshBuffers& MeshChunk(const SimpleVoxelChunk& chunk,
                                     std::span<const voxel::LightSourceData> lights);
  voxel::MeshSettings CurrentMeshSettings() const;
  // What the chunks' colliders read.
  const engine::VoxelCellSource& collisionCells() const { return collisionCells_; }

  // ---- start road and mode switch
  void StartMap();
  void SwitchToCreateMode(bool isCreateMode);
  // The aimed voxel's outline: a scene's own when it has one, else a new object.
  void InitializeHighlightSystem();
  void SetHighlightEnabled(bool enabled);

  // ---- placement preview and help (simple_voxel_previews.cpp)
  void InitPreviewCube();
  void SetPreviewEnabled(bool enabled);
  void UpdatePreview();
  void HidePreview();
  // None while the preview is hidden.
  std::optional<engine::Vector3Int> GetPreviewPosition() const;
  std::shared_ptr<engine::Mesh> CreateWireframeMesh() const;
  void ShowControls() const;
  void DebugLinePreviewState() const;
  // Logs each road point's visibility through its chunk (the chunks draw every cell).
  void ShowAllRoadPoints(bool show);
  // Logs the placed props with their colliders and what the camera ray meets.
  void DebugPrefabDetection() const;
  void OnLineAlgorithmChanged(int value);
  void CancelLineMode();
  void ForceCleanupLineMode();

  // ---- line tool (simple_voxel_lines.cpp): the first click marks the start (and edits it), the
  // second edits the whole path as one entry
  void SetLineMode(bool enabled);
  void ToggleLineMode();
  bool IsLineModeEnabled() const { return enableLineMode; }
  void CycleLineAlgorithm();
  void SetLineAlgorithm(LineAlgorithm algorithm);
  void CancelDestroyLineMode();
  void CleanupLineMode();
  std::optional<engine::Vector3Int> GetLineStartPoint() const { return lineStartPoint; }
  void HandleLineModePlacement(const engine::Vector3Int& pos);
  void HandleDestroyLineMode(const engine::Vector3Int& pos);
  std::vector<engine::Vector3Int> CalculateLinePath(const engine::Vector3Int& start, const engine::Vector3Int& end) const;
  // Whether the shape from start to end stays within the cap.
  bool LinePathFits(const engine::Vector3Int& start, const engine::Vector3Int& end) const;

  // ---- line preview (simple_voxel_line_preview.cpp): the pending shape from its start to the
  // aimed cell, recomputed only when one of them (or the algorithm) changes; hidden over the cap
  void InitLinePreviewCube();
  void UpdateLinePreview(bool isDestroyMode);
  void ShowLinePreview(const std::vector<engine::Vector3Int>& linePath, bool isDestroyMode);
  // None for an empty path; else the wireframes of up to 100 sampled cells.
  std::shared_ptr<engine::Mesh> CreateLinePreviewMesh(const std::vector<engine::Vector3Int>& linePath) const;
  // Also forgets the placing start while the line tool is off.
  void HideLinePreview();
  void CleanupLinePreview();
  bool IsLinePreviewShown() const;

  // ---- ground (simple_voxel_ground.cpp)
  engine::Routine GenerateGroundAsyncWithProgress(std::function<void(float)> onProgress,
                                                  std::function<void()> onComplete);
  void GenerateGround();
  void RegenerateGround();
  void ClearAllVoxels();

  // ---- whole-map merge (simple_voxel_merge.cpp): a played map's chunks into one static mesh
  // with a mesh collider; nothing in create mode. The world holds no voxel afterwards.
  void MergeAllChunksToSingleMesh();
  bool isMerged() const { return isMerged_; }

  // ---- map file (simple_voxel_map.cpp)
  // Refused after a merge, which left no voxel to save.
  engine::Status SaveMap(const std::string& mapName);
  // Refused (callback with false) while another load runs.
  void LoadMap(const std::string& mapName, LoadCallback callback);
  engine::Routine LoadMapAsync(std::string mapName, LoadCallback onComplete);
  engine::Routine LoadMapNewFormat(std::vector<uint8_t> bytes, LoadCallback onComplete);
  engine::Routine LoadMapOldFormat(std::vector<uint8_t> bytes, LoadCallback onComplete);
  bool isLoading() const { return isLoading_; }
  static std::vector<uint8_t> CompressData(std::span<const uint8_t> data);
  static std::vector<uint8_t> DecompressData(std::span<const uint8_t> data);
  // The size report's folder: <persistent>/maps (created when missing) and <that>/<mapName>.map.
  static std::filesystem::path GetMapDir();
  static std::optional<std::filesystem::path> GetMapFilePath(const std::string& mapName);
  void AnalyzeMapFileSize(const std::string& mapName);
  static std::string FormatFileSize(int64_t bytes);

 private:
  // The mesher reads neighbouring chunks' cells through this.
  struct CellSource final : voxel::ChunkCellSource {
    const SimpleVoxelSystem* world = nullptr;
    const voxel::ChunkCells* Chunk(const engine::Vector3Int& chunkCoord) const override;
  };
  struct Bucket {
    engine::Vector3Int local;
    int material;
  };
  using BucketTable = std::unordered_map<engine::Vector3Int, std::vector<Bucket>, voxel::CellHash>;

  engine::Routine ScheduleRebuild();
  void HandleEditorKeys();
  // Drops the newest entry when it is the line start's own (one cell of that kind at start) and
  // answers the material the cell held before it.
  std::optional<int> TakeStartEntry(UndoOperationType type, const engine::Vector3Int& start);
  void AddToUndoHistory(UndoOperation op);
  void TrimUndoHistory();
  void PlayClip(const engine::AudioClipPtr& clip);
  // Road and light sets follow a cell's material (emissive: true when it is a light).
  bool TrackCell(const engine::Vector3Int& pos, int materialIndex, bool add);
  void FillCells(const std::vector<engine::Vector3Int>& positions, int materialIndex, UndoOperationType type);
  void DestroyCells(const std::vector<engine::Vector3Int>& positions, bool skipEmpty);
  void RebuildCollected();
  double RealSeconds() const;
  void RebuildIfPresent(const engine::Vector3Int& chunkCoord);
  void RunStartRoad(bool isPlayer, bool fileExists, const std::string& mapName);
  void OnGroundComplete(bool isPlayer);
  void OnStartMapFailed();
  void ReturnToMenu();
  void SwitchEditorMode(bool createMode);
  engine::Routine ReadMapBody(std::vector<uint8_t> body, voxel::MapLayout layout, LoadCallback onComplete);
  void ApplyEnvironment(const voxel::MapEnvironment& env);
  void ApplyExtension(voxel::ExtensionState state, std::string_view json, voxel::MapLayout layout);
  size_t MapChunkBudget() const;
  void FailLoad(const std::string& reason, const LoadCallback& onComplete);
  void WriteBucket(const BucketTable& table, const engine::Vector3Int& chunkCoord);
  engine::Routine RebuildChunksWithinBudget(std::vector<engine::Vector3Int> coords, voxel::WorkBudget& budget);
  // Empties the world as ClearAllVoxels does but leaves the chunk objects to the caller.
  std::vector<engine::Ref<engine::GameObject>> DetachAllChunks();
  voxel::MapEnvironment EnvironmentToSave() const;

  std::unordered_map<engine::Vector3Int, engine::Ref<SimpleVoxelChunk>, voxel::CellHash> chunks_;
  std::vector<engine::Vector3Int> chunkOrder_;
  ChunkSet tempAffectedChunks_;
  BucketTable tempChunkData_;
  voxel::ChunkMesher mesher_;
  voxel::ChunkMeshBuffers meshScratch_;
  float materialsAoStrength_ = -1;  // the "_AoStrength" the render materials were given
  CellSource cellSource_;
  VoxelCollisionCells collisionCells_{*this};
  engine::EventToken createModeToken_;
  engine::EventToken lineDropdownToken_;
  bool isLoading_ = false;
  bool isMerged_ = false;
  struct LinePreviewKey {
    engine::Vector3Int start, end;
    LineAlgorithm algorithm;
    bool destroy;
    bool operator==(const LinePreviewKey&) const = default;
  };
  std::optional<LinePreviewKey> linePreviewKey_;  // what the shown line preview draws
  // The frame's aim and what it was cast for.
  void InvalidateAim() { aimValid_ = false; }
  mutable std::optional<ChunkAim> aim_;
  mutable bool aimValid_ = false;
  mutable int64_t aimFrame_ = -1;
  mutable const engine::Camera* aimCamera_ = nullptr;
  mutable engine::Vector3 aimFrom_{0}, aimForward_{0};
  mutable int aimCasts_ = 0;
  bool cursorHeldLastFrame_ = false;
};

// A world with the authored palette, for scenes built in code; none, with the error logged, when
// the palette cannot be read.
SimpleVoxelSystem* CreateAuthoredVoxelWorld(engine::Scene& scene);
