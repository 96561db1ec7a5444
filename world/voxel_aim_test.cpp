// Aimed edits from the frame's camera, the line tool's two clicks, the desktop input that reaches
// them, and the outline and previews that follow the aim, in a headless scene with scripted input.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_line_paths.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3;
using engine::Vector3Int;

// The eye is the scene's MainCamera, and a test aims by moving it with Look before it calls the
// world. eye is a plain pointer to the transform of an object in app's scene and is valid only
// while that object exists.
class VoxelAim : public WorldFixture {
 protected:
  VoxelAim() {
    auto& go = app.scene().CreateObject("Eye");
    go.AddComponent<engine::Camera>();
    go.SetTag("MainCamera");
    eye = &go.transform();
  }
  // The position goes first, because LookAt turns the transform from wherever it stands at that
  // moment.
  void Look(const Vector3& from, const Vector3& at) {
    eye->SetPosition(from);
    eye->LookAt(at);
  }
  engine::Transform* eye = nullptr;
};

// Each target point lies on a face of a stone. The removing cell is the stone behind that face and
// the placing cell is its neighbour on the near side. The stone at (-1, 0, -1) spans x from -1 to
// 0, so a hit on its x = -1 face places into x = -2; rounding toward zero instead of down would
// miss this.
TEST_F(VoxelAim, TheHitFaceGivesThePlacingAndTheRemovingCell) {
  world->CreateVoxel({2, 0, 3}, kStone);
  world->CreateVoxel({-1, 0, -1}, kStone);
  // The rays are slightly slanted. The top face is at y = 1, so eyes at y = 16 and y = 22 are
  // about 15 and 21 units from it, one on each side of the 20 unit reach. Beyond the reach both
  // cells are empty optionals.
  struct Case {
    const char* what;
    Vector3 from, at;
    std::optional<Vector3Int> place, destroy;
  } cases[] = {
      {"top face", {2.3f, 5, 3.2f}, {2.5f, 1, 3.5f}, Vector3Int{2, 1, 3}, Vector3Int{2, 0, 3}},
      {"side facing -x", {-6, 0.5f, -0.6f}, {-1, 0.5f, -0.5f}, Vector3Int{-2, 0, -1}, Vector3Int{-1, 0, -1}},
      {"15 units away", {2.5f, 16, 3.45f}, {2.5f, 1, 3.5f}, Vector3Int{2, 1, 3}, Vector3Int{2, 0, 3}},
      {"beyond 20 units", {2.5f, 22, 3.45f}, {2.5f, 1, 3.5f}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Look(c.from, c.at);
    EXPECT_EQ(world->AimedCell(true), c.place);
    EXPECT_EQ(world->AimedCell(false), c.destroy);
  }
}

// The wall sits on the chunk layer, so the layer alone does not rule it out: a hit has to belong
// to a chunk before it counts as aim. The undo count shows that a failed edit leaves no empty
// entry behind.
TEST_F(VoxelAim, AColliderWithoutAChunkIsNoAim) {
  auto& wall = app.scene().CreateObject("Wall");
  wall.AddComponent<engine::BoxCollider>();
  wall.SetLayer(SimpleVoxelChunk::kChunkLayer);
  wall.transform().SetPosition({0, 0, 5});
  Look({0, 0, 0}, {0, 0, 5});
  world->PlaceVoxel();
  world->DestroyVoxel();
  EXPECT_EQ(world->GetVoxelCount(), 0);
  EXPECT_EQ(world->GetUndoHistoryCount(), 0);
}

// Chunks are 16 cells high, so y = 15 is the top layer of chunk (0, 0, 0) and the cell above it, y
// = 16, belongs to chunk (0, 1, 0), which the placement has to create.
TEST_F(VoxelAim, PlacingOnAChunksTopFaceFillsTheChunkAbove) {
  world->CreateVoxel({3, 15, 3}, kStone);
  // Read after the first voxel is in, so that the comparison below counts only what the placement
  // causes.
  const int below = world->FindChunk({0, 0, 0})->rebuildCount();
  Look({3.4f, 20, 3.3f}, {3.5f, 16, 3.5f});
  world->currentMaterialIndex = kDirt;
  world->PlaceVoxel();
  EXPECT_EQ(world->GetVoxelData({3, 16, 3}).materialIndex, kDirt);
  ASSERT_NE(world->FindChunk({0, 1, 0}), nullptr);
  EXPECT_EQ(world->FindChunk({0, 1, 0})->rebuildCount(), 1);
  // The new voxel touches the lower chunk's top layer, so that chunk is rebuilt too, and just
  // once.
  EXPECT_EQ(world->FindChunk({0, 0, 0})->rebuildCount(), below + 1);
}

// ---------------------------------------------------------------------------------------------
// Line tool

TEST_F(VoxelAim, ALineFoldsItsStartIntoOneEntryAFillKeepsIt) {
  // The first click places the start voxel with an undo entry of its own. The two line algorithms
  // merge that entry into the finished line's, giving 1; Plane and Sphere leave it and add theirs,
  // giving 2.
  struct Case {
    LineAlgorithm algorithm;
    int entries;
  } cases[] = {{LineAlgorithm::Improved, 1}, {LineAlgorithm::Manhattan, 1}, {LineAlgorithm::Plane, 2}, {LineAlgorithm::Sphere, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.algorithm));
    // Every case counts its entries from zero, and the loop reuses the same cells.
    world->ClearUndoHistory();
    world->enableLineMode = true;
    world->lineAlgorithm = c.algorithm;
    world->HandleLineModePlacement({0, 10, 0});
    EXPECT_EQ(world->GetLineStartPoint(), Vector3Int(0, 10, 0));
    world->HandleLineModePlacement({2, 12, 1});
    EXPECT_FALSE(world->GetLineStartPoint());
    EXPECT_EQ(world->GetUndoHistoryCount(), c.entries);
    // The last entry must list the start cell for lines and fills alike, whether or not the start
    // also has its own entry.
    const std::vector<Vector3Int>& cells = world->undoHistory.back().positions;
    EXPECT_NE(std::find(cells.begin(), cells.end(), Vector3Int(0, 10, 0)), cells.end());
    while (world->CanUndo()) world->Undo();
    EXPECT_EQ(world->GetVoxelCount(), 0);
  }
}

// One Undo has to take back both clicks. The merged entry must therefore hold what the start cell
// contained before the first click, dirt, and not the material that click put there. The other
// cells of the line were empty, so one voxel remains.
TEST_F(VoxelAim, ALineStartOverAVoxelGetsItsMaterialBackOnUndo) {
  world->CreateVoxel({0, 0, 0}, kDirt);
  world->enableLineMode = true;
  world->HandleLineModePlacement({0, 0, 0});
  world->HandleLineModePlacement({3, 0, 0});
  world->Undo();
  EXPECT_EQ(world->GetVoxelData({0, 0, 0}).materialIndex, kDirt);
  EXPECT_EQ(world->GetVoxelCount(), 1);
}

// Ten cells are removed one by one and give ten undo entries; eleven go as one batch with a single
// entry. The loop tests both sides of that limit.
TEST_F(VoxelAim, ADestroyLineOfUpToTenCellsRecordsEachCell) {
  for (int cells : {10, 11}) {
    SCOPED_TRACE(cells);
    std::vector<Vector3Int> row;
    for (int x = 0; x < cells; ++x) row.push_back({x, 0, 0});
    world->CreateVoxelsBatch(row, kStone);
    // Cleared after the row is built, so its own batch entry is not counted.
    world->ClearUndoHistory();
    world->enableLineMode = true;
    world->lineAlgorithm = LineAlgorithm::Manhattan;
    world->HandleDestroyLineMode({0, 0, 0});
    // The end cell is included, so 0 to cells - 1 covers the whole row.
    world->HandleDestroyLineMode({cells - 1, 0, 0});
    EXPECT_EQ(world->GetVoxelCount(), 0);
    EXPECT_EQ(world->GetUndoHistoryCount(), cells == 10 ? 10 : 1);
  }
}

TEST_F(VoxelAim, AShapeOverTheCapIsRefusedWithATipAndKeepsTheStart) {
  AddMatchScene("m", false);
  world->enableLineMode = true;
  world->lineAlgorithm = LineAlgorithm::Sphere;
  world->HandleLineModePlacement({0, 0, 0});
  // Taken after the first click, so the start's own entry is part of the baseline and the refused
  // shape must add nothing to it.
  const int entries = world->GetUndoHistoryCount();
  world->HandleLineModePlacement({16, 0, 0});  // radius 16: 33^3 cells
  EXPECT_EQ(hud->currentTip(), SimpleVoxelSystem::kLineTooLargeTip);
  // The one voxel is the start, placed by the first click.
  EXPECT_EQ(world->GetVoxelCount(), 1);
  EXPECT_EQ(world->GetUndoHistoryCount(), entries);
  EXPECT_EQ(world->GetLineStartPoint(), Vector3Int(0, 0, 0));
  world->HandleLineModePlacement({15, 0, 0});  // radius 15 fits
  // Since the start was kept, this single click completes the ball. A ball of radius 15 has
  // roughly 14,000 cells, so the bound holds without depending on how its surface is rounded.
  EXPECT_GT(world->GetVoxelCount(), 10000);
}

// Dropdown value 0 turns the line tool off; values 1 to 4 turn it on and select the algorithm with
// the enum value one lower.
TEST_F(VoxelAim, TheDropdownAndTheModeSwitchDriveTheLineTool) {
  for (int v = 1; v <= 4; ++v) {
    world->OnLineAlgorithmChanged(v);
    EXPECT_TRUE(world->IsLineModeEnabled());
    EXPECT_EQ(world->lineAlgorithm, static_cast<LineAlgorithm>(v - 1));
  }
  // A start is left pending on purpose: switching the tool off must drop it, or the next line
  // would begin from a stale cell.
  world->HandleLineModePlacement({0, 0, 0});
  world->OnLineAlgorithmChanged(0);
  EXPECT_FALSE(world->IsLineModeEnabled());
  EXPECT_FALSE(world->GetLineStartPoint());
  world->SetLineMode(true);
  // The destroying line keeps its start in a separate field, which leaving create mode must clear
  // as well.
  world->HandleDestroyLineMode({0, 0, 0});
  world->SwitchToCreateMode(false);
  EXPECT_FALSE(world->IsLineModeEnabled());
  EXPECT_FALSE(world->destroyLineStartPoint);
}

// ---------------------------------------------------------------------------------------------
// Desktop input

class VoxelInput : public VoxelAim {
 protected:
  // The callbacks read held and touch when they are called, so a test changes the input state by
  // assigning a member. The fixture's own camera is already the MainCamera, so the scene comes
  // without one. The final step lets a frame pass with the cursor held before a test clicks.
  VoxelInput() {
    AddMatchScene("m", false, /*withCamera=*/false);
    ui->isCreateMode = true;
    world->isCursorHeld = [this] { return held; };
    world->isTouchInput = [this] { return touch; };
    world->CreateVoxel({2, 0, 3}, kStone);
    Look({2.3f, 5, 3.2f}, {2.5f, 1, 3.5f});
    app.Step();
  }
  // Press and release fall in separate frames, so the button is seen going down once and is up
  // again before the next click.
  void Click(int button) {
    app.input().PressMouse(button);
    app.Step();
    app.input().ReleaseMouse(button);
    app.Step();
  }
  bool held = true;
  bool touch = false;
};

TEST_F(VoxelInput, ClicksWithTheCursorHeldPlaceAndRemove) {
  Click(0);
  EXPECT_TRUE(world->HasVoxel({2, 1, 3}));
  // The eye has not moved, but its ray now meets the voxel just placed, so this click removes that
  // one and not the stone below. Z then undoes only the removal.
  Click(1);
  EXPECT_FALSE(world->HasVoxel({2, 1, 3}));
  app.input().PressKey(engine::KeyCode::Z);
  app.Step();
  app.input().ReleaseKey(engine::KeyCode::Z);
  app.Step();
  EXPECT_TRUE(world->HasVoxel({2, 1, 3}));
}

TEST_F(VoxelInput, AFreeCursorTouchModeOrPlayModeEditNothing) {
  held = false;
  Click(0);
  // The click that holds the cursor again.
  app.input().PressMouse(0);
  // The cursor becomes held in the same frame as the press, and such a click must not edit.
  held = true;
  app.Step();
  app.input().ReleaseMouse(0);
  app.Step();
  touch = true;
  Click(0);
  touch = false;
  ui->isCreateMode = false;
  Click(0);
  app.input().PressKey(engine::KeyCode::E);
  app.Step();
  EXPECT_EQ(world->currentMaterialIndex, 0);
  // Only the placing button was used, so a wrong edit at any stage could only add voxels. The one
  // left is the fixture's stone.
  EXPECT_EQ(world->GetVoxelCount(), 1);
}

TEST_F(VoxelInput, EditorKeysActInCreateMode) {
  const auto press = [&](engine::KeyCode k) {
    app.input().PressKey(k);
    app.Step();
    app.input().ReleaseKey(k);
    app.Step();
  };
  press(engine::KeyCode::E);
  EXPECT_EQ(world->currentMaterialIndex, 1);
  // The number keys count from one and the material indices from zero, so Alpha4 selects index 3.
  press(engine::KeyCode::Alpha4);
  EXPECT_EQ(world->currentMaterialIndex, 3);
  press(engine::KeyCode::L);
  EXPECT_TRUE(world->IsLineModeEnabled());
  press(engine::KeyCode::O);
  EXPECT_EQ(world->lineAlgorithm, LineAlgorithm::Manhattan);
}

}  // namespace
}  // namespace voxel_test

namespace voxel_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Highlight

class VoxelHighlight : public VoxelAim {
 protected:
  VoxelHighlight() {
    SimpleVoxelSystem::Instance = world;
    AddMatchScene("m", false, /*withCamera=*/false);
    ui->isCreateMode = true;
    world->SetHighlightEnabled(true);
    app.Step();
    highlight = world->highlightSystem.get();
  }
  // The step runs the frame in which the highlight reads the new aim; without it the returned
  // position would belong to the earlier one.
  std::optional<Vector3Int> Aim(const Vector3& from, const Vector3& at) {
    Look(from, at);
    app.Step();
    return highlight->GetCurrentHighlightedPosition();
  }
  // Taken once in the constructor. Leaving create mode removes the highlight system, so a test
  // that switches modes must read world->highlightSystem again instead of using this pointer.
  VoxelHighlightSystem* highlight = nullptr;
};

TEST_F(VoxelHighlight, OutlinesTheAimedVoxelWithinTenUnits) {
  ASSERT_NE(highlight, nullptr);
  world->CreateVoxel({2, 0, 3}, kStone);
  EXPECT_EQ(Aim({2.3f, 5, 3.2f}, {2.5f, 1, 3.5f}), Vector3Int(2, 0, 3));
  // The outline is centred on its cell, hence half a unit is added on each axis.
  EXPECT_EQ(highlight->highlightCube->transform().position(), Vector3(2.5f, 0.5f, 3.5f));
  EXPECT_EQ(Aim({2.5f, 16, 3.45f}, {2.5f, 1, 3.5f}), std::nullopt);  // 15 units: edits reach, the outline not
  EXPECT_EQ(Aim({2.3f, 5, 3.2f}, {2.5f, 1, 3.5f}), Vector3Int(2, 0, 3));
  EXPECT_EQ(Aim({2.3f, 5, 3.2f}, {2.5f, 5, 30}), std::nullopt);  // away
  EXPECT_EQ(Aim({2.3f, 5, 3.2f}, {2.5f, 1, 3.5f}), Vector3Int(2, 0, 3));  // and back: shown again
  ui->isCreateMode = false;
  app.Step();
  EXPECT_EQ(highlight->GetCurrentHighlightedPosition(), std::nullopt);
}

TEST_F(VoxelHighlight, FollowsTheModeSwitch) {
  world->StartMap();
  ui->SwitchToCreateMode(false, false);
  app.Step();
  EXPECT_FALSE(world->highlightSystem);
  // The scene is searched as well, so clearing the world's pointer while leaving the object behind
  // would fail.
  EXPECT_EQ(app.scene().FindObjectOfType<VoxelHighlightSystem>(), nullptr);
  ui->SwitchToCreateMode(true, false);
  app.Step();
  ASSERT_TRUE(world->highlightSystem);
  // Exactly one: switching back must not add a second highlight beside an old one.
  EXPECT_EQ(app.scene().FindObjectsOfType<VoxelHighlightSystem>().size(), 1u);
}

}  // namespace
}  // namespace voxel_test

namespace voxel_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Placement preview and help

class VoxelPreview : public VoxelHighlight {};

TEST_F(VoxelPreview, SitsOnTheEmptyCellInFrontOfTheAimedFace) {
  world->SetPreviewEnabled(true);
  world->CreateVoxel({2, 0, 3}, kStone);
  Aim({2.3f, 5, 3.2f}, {2.5f, 1, 3.5f});
  EXPECT_EQ(world->GetPreviewPosition(), Vector3Int(2, 1, 3));
  EXPECT_EQ(world->previewCube->transform().position(), Vector3(2, 1, 3));  // the cell's lower corner
  // Both follow the same aim, but the outline marks the voxel that was hit and the preview the
  // cell above it.
  EXPECT_EQ(highlight->GetCurrentHighlightedPosition(), Vector3Int(2, 0, 3));
  Aim({2.3f, 5, 3.2f}, {2.5f, 5, 30});
  EXPECT_EQ(world->GetPreviewPosition(), std::nullopt);
  // Hiding deactivates the cube and keeps the object, so it can be shown again.
  EXPECT_FALSE(world->previewCube->activeSelf());
  Aim({2.3f, 5, 3.2f}, {2.5f, 1, 3.5f});
  EXPECT_EQ(world->GetPreviewPosition(), Vector3Int(2, 1, 3));  // the same cell again after hiding
}

// Each edge of the cube is one box mesh, so the vertex count is twelve times that of a box,
// however many vertices CreateBox gives. The bars are centred on the edges and stick out by half
// their width, so the bounds run from -h to 1 + h.
TEST_F(VoxelPreview, TheWireframeIsTwelveBarsAlongTheUnitCubesEdges) {
  const auto mesh = world->CreateWireframeMesh();
  const size_t boxVertices = engine::Mesh::CreateBox({1, 1, 1})->vertices().size();
  EXPECT_EQ(mesh->vertices().size(), 12 * boxVertices);
  const float h = world->wireframeLineWidth / 2;
  EXPECT_LT(engine::Vec3::Distance(mesh->bounds().min(), Vector3(-h)), 1e-5f);
  EXPECT_LT(engine::Vec3::Distance(mesh->bounds().max(), Vector3(1 + h)), 1e-5f);
  // The centre of the cube is empty: no bar crosses it.
  for (const Vector3& v : mesh->vertices()) EXPECT_FALSE(v.x > 0.1f && v.x < 0.9f && v.y > 0.1f && v.y < 0.9f && v.z > 0.1f && v.z < 0.9f);
}

TEST_F(VoxelPreview, FollowsTheModeSwitch) {
  world->StartMap();
  ASSERT_TRUE(world->previewCube);
  ui->SwitchToCreateMode(false, false);
  app.Step();
  EXPECT_FALSE(world->previewCube);
  EXPECT_EQ(engine::GameObject::Find("VoxelPreviewCube"), nullptr);
  ui->SwitchToCreateMode(true, false);
  // Checked without a step: the preview must exist as soon as the switch returns.
  EXPECT_TRUE(world->previewCube);
}

TEST_F(VoxelPreview, TheHelpTextNamesTheKeysAndTheAlgorithm) {
  world->enableHighlight = true;
  world->lineAlgorithm = LineAlgorithm::Plane;
  // Created after the setup, so it records only what ShowControls logs. The checks below go by
  // index, so a line added to the help text shifts them.
  LogRecorder lines;
  world->ShowControls();
  ASSERT_EQ(lines.entries.size(), 12u);
  EXPECT_EQ(lines.entries.front().message, "=== Chunk分区体素系统控制说明 ===");
  EXPECT_EQ(lines.entries[9].message, "当前连线算法: Plane");
  EXPECT_EQ(lines.entries[10].message, "方块高亮: 已启用");
  EXPECT_EQ(lines.entries[11].message, "========================");
}

}  // namespace
}  // namespace voxel_test

namespace voxel_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Line preview

class VoxelLinePreview : public VoxelHighlight {
 protected:
  // The floor covers x from -2 to 29 and z from -2 to 3 with its top at y = 1, which leaves a
  // surface under every AimAtFloor call used here.
  VoxelLinePreview() {
    world->SetPreviewEnabled(true);
    std::vector<Vector3Int> floor;
    for (int x = -2; x < 30; ++x)
      for (int z = -2; z < 4; ++z) floor.push_back({x, 0, z});
    world->CreateVoxelsBatch(floor, kStone);
    world->enableLineMode = true;
  }
  // Aims at the top of the floor cell (x, 0, 0): the end cell is (x, 1, 0).
  void AimAtFloor(int x) { Aim({x + 0.4f, 6, 0.3f}, {x + 0.5f, 1, 0.5f}); }
  // Held by the caller, so a new mesh never takes an old one's address.
  std::shared_ptr<engine::Mesh> PreviewMesh() const {
    return world->linePreviewCube ? world->linePreviewCube->GetComponent<engine::MeshFilter>()->sharedMesh : nullptr;
  }
  // Each drawn cell is a wireframe of twelve boxes, so the vertex count divided by twelve boxes'
  // worth gives the cells. PreviewMesh must not be null here, so call this only when a preview
  // exists.
  size_t CellsDrawn() const {
    static const size_t perCell = 12 * engine::Mesh::CreateBox({1, 1, 1})->vertices().size();
    return PreviewMesh()->vertices().size() / perCell;
  }
};

TEST_F(VoxelLinePreview, ThePendingShapeShowsInItsColourAndHidesOverTheCapOrWithoutAim) {
  world->HandleLineModePlacement({0, 1, 0});
  AimAtFloor(5);
  ASSERT_TRUE(world->IsLinePreviewShown());
  EXPECT_EQ(CellsDrawn(), 6u);  // (0, 1, 0) .. (5, 1, 0)
  EXPECT_EQ(world->linePreviewMaterial->color(), world->linePreviewColor);
  EXPECT_EQ(world->linePreviewMaterial->renderQueue, 3001);

  world->lineAlgorithm = LineAlgorithm::Sphere;
  AimAtFloor(20);  // a ball of radius 20: over the cap
  EXPECT_FALSE(world->IsLinePreviewShown());
  AimAtFloor(2);
  EXPECT_TRUE(world->IsLinePreviewShown());
  // Offsets from the centre with a squared length of 0, 1, 2, 3 and 4 number 1 + 6 + 12 + 8 + 6 =
  // 33.
  EXPECT_EQ(CellsDrawn(), 33u);  // radius 2
  Aim({2.3f, 5, 3.2f}, {2.5f, 5, 30});  // at nothing
  EXPECT_FALSE(world->IsLinePreviewShown());

  world->lineAlgorithm = LineAlgorithm::Improved;
  // The placing start is dropped so that only the destroying line is pending, and the preview must
  // then take the destroying colour.
  world->lineStartPoint.reset();
  world->HandleDestroyLineMode({0, 0, 0});
  AimAtFloor(3);
  ASSERT_TRUE(world->IsLinePreviewShown());
  EXPECT_EQ(world->linePreviewMaterial->color(), world->destroyLinePreviewColor);

  LogRecorder state;
  world->DebugLinePreviewState();
  EXPECT_EQ(state.entries[5].message, "连线预览方块存在: True");
  EXPECT_EQ(state.entries[6].message, "连线预览方块激活: True");
  // Turning the tool off hides the preview at once, with no frame in between.
  world->OnLineAlgorithmChanged(0);
  EXPECT_FALSE(world->IsLinePreviewShown());
}

TEST_F(VoxelLinePreview, ALongPathIsSampledToOneHundredCells) {
  std::vector<Vector3Int> path;
  for (int x = 0; x < 250; ++x) path.push_back({x, 0, 0});
  // 250 cells into 100 samples is a step of 2.5, rounded down: indices 0, 2, 5, 7 and so on up to
  // 99 * 2.5 = 247.5, which gives 247. The path's last cell, 249, is therefore not drawn. A path
  // of exactly 100 cells comes back unchanged.
  const std::vector<Vector3Int> sampled = voxel::SampleLinePreview(path);
  ASSERT_EQ(sampled.size(), 100u);
  EXPECT_EQ((std::vector<Vector3Int>(sampled.begin(), sampled.begin() + 4)),
            (std::vector<Vector3Int>{{0, 0, 0}, {2, 0, 0}, {5, 0, 0}, {7, 0, 0}}));
  EXPECT_EQ(sampled.back(), Vector3Int(247, 0, 0));
  const std::vector<Vector3Int> hundred(path.begin(), path.begin() + 100);
  EXPECT_EQ(voxel::SampleLinePreview(hundred), hundred);

  // The full path is passed in; ShowLinePreview does the sampling itself.
  world->ShowLinePreview(path, false);
  EXPECT_EQ(CellsDrawn(), 100u);
  // The last sampled cell begins at x = 247 and ends at 248, and its bars reach half a line width
  // further.
  EXPECT_NEAR(PreviewMesh()->bounds().max().x, 248 + world->wireframeLineWidth / 2, 1e-3f);
  EXPECT_EQ(world->CreateLinePreviewMesh({}), nullptr);
}

TEST_F(VoxelLinePreview, ThePathIsRecomputedOnlyWhenTheEndCellChanges) {
  world->HandleLineModePlacement({0, 1, 0});
  AimAtFloor(5);
  const auto first = PreviewMesh();
  app.Step();
  Aim({5.45f, 6, 0.35f}, {5.6f, 1, 0.6f});  // another point of the same face
  // The same mesh object means that nothing was rebuilt, neither in a frame without movement nor
  // for another point that gives the same end cell.
  EXPECT_EQ(PreviewMesh(), first);
  AimAtFloor(6);
  EXPECT_NE(PreviewMesh(), first);
  EXPECT_EQ(CellsDrawn(), 7u);
  const auto improved = PreviewMesh();
  world->lineAlgorithm = LineAlgorithm::Manhattan;  // the same end, another shape
  app.Step();
  EXPECT_NE(PreviewMesh(), improved);
}

// The outline, the placement preview and the line preview look along the same ray: one cast a
// frame serves them all, and an edit makes the next reader cast again.
TEST_F(VoxelLinePreview, OneRayAFrameServesTheOutlineAndBothPreviews) {
  world->HandleLineModePlacement({0, 1, 0});
  AimAtFloor(5);
  // All three readers must be active first; otherwise a single cast would not show that they share
  // it.
  ASSERT_TRUE(world->IsLinePreviewShown());
  ASSERT_TRUE(world->GetPreviewPosition());
  ASSERT_TRUE(highlight->GetCurrentHighlightedPosition());
  for (int frame = 0; frame < 3; ++frame) {
    // The camera stands still, yet each frame casts once: a result serves its own frame and is not
    // carried over to the next.
    const int casts = world->aimCasts();
    app.Step();
    EXPECT_EQ(world->aimCasts(), casts + 1);
  }
  // In prop mode the world previews nothing: the outline alone casts, through the world.
  ui->currentMode = SimpleVoxelUI::BuildMode::CustomPrefab;
  const int casts = world->aimCasts();
  app.Step();
  EXPECT_EQ(world->aimCasts(), casts + 1);
  ui->currentMode = SimpleVoxelUI::BuildMode::Voxel;
  world->CreateVoxel({5, 1, 0}, kDirt);  // into the aimed cell
  app.Step();
  // The edit filled the cell in which the line ended, (5, 1, 0). The unchanged ray now hits that
  // voxel's top, so the outline moves onto it and the placement preview goes one cell higher.
  EXPECT_EQ(highlight->GetCurrentHighlightedPosition(), Vector3Int(5, 1, 0));
  EXPECT_EQ(world->GetPreviewPosition(), Vector3Int(5, 2, 0));
}

}  // namespace
}  // namespace voxel_test
