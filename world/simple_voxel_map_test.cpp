// Saving and loading maps through the world: the round trip, the environment and prop lights,
// and every refusal (damaged, missing, unwritable, badly named, a second load).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/platform/files.h"
#include "mapeditor/map_data_saver.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3;
using engine::Vector3Int;
using Bytes = std::vector<uint8_t>;

constexpr int kUnknownMaterial = 40;  // not in the library: kept, never drawn

// Gives the tests a sample world, a way to write hand-made files and a load that runs to its end.
// The tests then compare snapshots of the world, the props, the interface state and the log.
class MapFiles : public WorldFixture {
 protected:
  MapFiles() { AddMatchScene("测试地图", false); }

  // A small world of several materials, two props (one with a light) and an environment.
  void BuildSample() {
    // The cells lie on both sides of zero and in several chunks, so a mistake in the sign or in
    // the chunk arithmetic would show after a round trip.
    world->CreateVoxel({0, 0, 0}, kStone);
    world->CreateVoxel({-17, 3, 40}, kDirt);
    world->CreateVoxel({5, 1, 5}, kGlass);
    world->CreateVoxel({6, 1, 5}, kLamp);
    world->CreateVoxel({7, 1, 5}, kRoad);
    world->CreateVoxel({-1, -1, -1}, kUnknownMaterial);
    PlaceProp(0, {1.5f, 1, 2.5f}, engine::Quat::Euler(0, 30, 0), {1, 2, 1}, nullptr);
    PlaceProp(1, {-4, 2, 8}, engine::Quat::identity, {1, 1, 1}, &lampLight);
    // The light is changed on the placed object itself, after it was registered, so a save has to
    // pick up the component's present values to pass.
    lampLight->range = 12.5f;
    lampLight->intensity = 0.75f;
    ui->environmentInfo = SimpleVoxelUI::EnvironmentInfo{2, 0.7f, 1};
  }

  // Builds a prop by hand: create it from the library, set its transform, tag it with its prefab
  // index and register it with props. The index must exist in the library. Pass a null light when
  // the caller does not need the component.
  void PlaceProp(int index, Vector3 pos, engine::Quaternion rot, Vector3 scale, engine::Light** light) {
    engine::GameObject& go = props->prefabLibrary->prefabs[index].prefab(app.scene(), nullptr);
    go.transform().SetPositionAndRotation(pos, rot);
    go.transform().SetLocalScale(scale);
    go.AddComponent<customPrefabItem>().prefabIndex = index;
    if (light) *light = go.GetComponent<engine::Light>();
    props->AddPlacedPrefab(go);
  }

  // Takes a snapshot in world coordinates: chunk -2 with local 15 gives -32 + 15 = -17. Sorting
  // removes the order in which chunks happen to be visited, so two snapshots can be compared with
  // ==.
  std::vector<voxel::MapVoxel> Voxels() const {
    std::vector<voxel::MapVoxel> out;
    for (SimpleVoxelChunk* c : world->GetAllChunks())
      for (auto& [local, m] : c->GetAllVoxels()) out.push_back({local + c->chunkCoord * 16, m});
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return voxel::CellLess(a.pos, b.pos); });
    return out;
  }

  // Loads and steps until the callback; returns its flag (nullopt when it never came).
  std::optional<bool> Load(const std::string& name) {
    std::optional<bool> result;
    world->LoadMap(name, [&result](bool ok) { result = ok; });
    // The limit turns a load that never finishes into nullopt, which equals neither true nor false
    // and so fails the caller's check. A load that answers inside LoadMap takes no step at all.
    for (int i = 0; i < 10000 && !result; ++i) app.Step();
    return result;
  }

  // Dereferences the result unchecked, so it is only for names that the saver accepts.
  std::filesystem::path PathOf(const std::string& name) { return *MapDataSaver::GetMapFilePath(name); }

  // Writes a body encrypted but not compressed. The body is taken by value because Encrypt changes
  // it in place. A failed ASSERT leaves only this helper, though the test is still marked as
  // failed.
  void WriteRaw(const std::string& name, Bytes body) {
    ASSERT_TRUE(engine::Files::CreateDirectories(PathOf(name).parent_path()));
    SimpleEncrypt::Encrypt(body);
    ASSERT_TRUE(engine::Files::WriteFileAtomic(PathOf(name), body));
  }

  // Points into the second sample prop, which owns the light; null until BuildSample has run.
  engine::Light* lampLight = nullptr;
};

TEST_F(MapFiles, SaveAndLoadGiveBackVoxelsPropsEnvironmentAndPropLights) {
  BuildSample();
  const auto voxelsBefore = Voxels();
  const auto propsBefore = props->GetAllPlacedPrefabData();
  ASSERT_TRUE(world->SaveMap("测试地图"));
  EXPECT_EQ(hud->currentTip(), "已保存测试地图");

  // Change everything, then load the file back.
  world->mapSize = 6;
  // Voxels, props and environment are all replaced, so whatever matches the snapshots below can
  // only have come from the file.
  world->RegenerateGround();
  props->RestorePlacedPrefabs({});
  ui->environmentInfo.reset();
  ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));

  EXPECT_EQ(Voxels(), voxelsBefore);
  EXPECT_EQ(world->GetVoxelData({-1, -1, -1}).materialIndex, kUnknownMaterial);
  // The set of light sources is not compared through Voxels, so it is checked by itself: just the
  // lamp voxel belongs in it.
  EXPECT_EQ(world->lightSourcePositions, SimpleVoxelSystem::CellSet({{6, 1, 5}}));
  const auto propsAfter = props->GetAllPlacedPrefabData();
  ASSERT_EQ(propsAfter.size(), propsBefore.size());
  for (size_t i = 0; i < propsAfter.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(propsAfter[i].prefabIndex, propsBefore[i].prefabIndex);
    EXPECT_EQ(propsAfter[i].position, propsBefore[i].position);
    // Rotations are compared by the angle between them, with a small tolerance, since a quaternion
    // and its negation are the same turn. Positions and scales must match exactly.
    EXPECT_NEAR(engine::Quat::Angle(propsAfter[i].rotation, propsBefore[i].rotation), 0.0f, 1e-3f);
    EXPECT_EQ(propsAfter[i].scale, propsBefore[i].scale);
    EXPECT_EQ(propsAfter[i].hasLightData, propsBefore[i].hasLightData);
    EXPECT_EQ(propsAfter[i].lightRange, propsBefore[i].lightRange);
    EXPECT_EQ(propsAfter[i].lightIntensity, propsBefore[i].lightIntensity);
  }
  ASSERT_TRUE(ui->environmentInfo);
  EXPECT_EQ(ui->environmentInfo->skyboxIndex, 2);
  EXPECT_FLOAT_EQ(ui->environmentInfo->lightIntensity, 0.7f);
  EXPECT_EQ(ui->environmentInfo->weatherIndex, 1);
  // Two props were saved but one has a light, hence a count of 1.
  EXPECT_EQ(log.Count("扩展区灯光数据已加载，数量: 1"), 1);
  EXPECT_EQ(log.Count("地图异步读取完成"), 1);
}

TEST_F(MapFiles, ALargeMapIsCompressedAndLoadsOverSeveralFramesWithTheOldWorldKeptUntilItIsRead) {
  // 5,000 voxels in one layer. They cover 7 chunks along x and 4 along z, the 28 chunks that the
  // frame count below relies on.
  for (int x = 0; x < 100; ++x)
    for (int z = 0; z < 50; ++z) world->GetOrCreateChunk(world->GetChunkCoord({x, 0, z})).SetVoxelRaw(
        world->GetLocalPos({x, 0, z}), (x + z) % 2);
  // The size expected in the log is 4 bytes of count, 5,000 x 13 = 65,000 bytes of records and 35
  // bytes of tail: 65,039.
  ASSERT_TRUE(world->SaveMap("测试地图"));
  // 5,000 records of 13 bytes and the tail: above the threshold, and very regular.
  EXPECT_EQ(log.Count("地图数据已压缩: 65039 -> "), 1);
  const auto saved = Voxels();

  // A ground of 10 x 10 gives 100 voxels, a number that cannot be mistaken for the 5,000 in the
  // file.
  world->mapSize = 10;
  world->RegenerateGround();
  app.Step();
  std::optional<bool> result;
  world->LoadMap("测试地图", [&result](bool ok) { result = ok; });
  app.Step();
  EXPECT_FALSE(result);
  EXPECT_EQ(world->GetVoxelCount(), 100);  // still reading: the world is as it was
  // Starts at one because a frame was already stepped above.
  int steps = 1;
  while (steps < 1000 && !result) {
    app.Step();
    ++steps;
  }
  ASSERT_EQ(result, std::optional<bool>(true));
  // One look at the clock per 64 records (78), per chunk written (28) and per chunk rebuilt (28):
  // 134 checks, seven to a frame's share with the fixture's clock: 19 yields, after the frame the
  // reader waits before it reads.
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(Voxels(), saved);
}

// Every phase of a load (reading voxels and props, writing chunks, rebuilding them, placing props)
// works until the frame's budget is spent and then yields: no frame does more than its budget and
// one item, none but the last stops short of it, and a budget larger than the load takes one
// frame. A file unpacked on a worker gives the same world.
TEST_F(MapFiles, EachFrameOfALoadDoesItsBudgetOfWorkAndAtMostOneItemMore) {
  // 96 x 64 = 6,144 voxels in 6 x 4 = 24 chunks, at heights 0 and 1 only. The two heights are what
  // bounds the size of a chunk rebuild in the check at the end.
  for (int x = 0; x < 96; ++x)
    for (int z = 0; z < 64; ++z) world->SetVoxelRaw({x, x % 16 == 0 ? 1 : 0, z}, (x + z) % 2);
  for (int i = 0; i < 60; ++i) PlaceProp(i % 2, {i * 1.5f, 1, 3}, engine::Quat::identity, {1, 1, 1}, nullptr);
  ASSERT_TRUE(world->SaveMap("测试地图"));
  const auto saved = Voxels();
  struct Case {
    double budget;
    bool worker;  // the file unpacked on a worker
  };
  // The budgets run from many frames per load up to one that holds the whole load in a single
  // frame. The last case repeats 0.006 with the unpacking moved to a worker.
  for (const Case c : {Case{0.002, false}, Case{0.006, false}, Case{0.02, false}, Case{100.0, false},
                       Case{0.006, true}}) {
    const double budget = c.budget;
    SCOPED_TRACE(testing::Message() << budget << (c.worker ? " worker" : ""));
    world->ClearAllVoxels();  // the load then takes nothing away that the meter would miss
    props->RestorePlacedPrefabs({});
    WorkMeter meter(*world, props);
    // The loader reads its time from the meter, so the budget is measured against counted work and
    // the result does not depend on the speed of the machine.
    world->workClock = [&meter] { return meter.Look(); };
    world->frameWorkBudgetSeconds = budget;
    world->unpackMapsOnWorker = c.worker;
    std::optional<bool> result;
    // Taken before LoadMap, so that work done inside the call itself counts towards the first
    // share.
    const double start = meter.Now();
    world->LoadMap("测试地图", [&result](bool ok) { result = ok; });
    const auto shares = FrameShares(app, meter, start, [&result] { return result.has_value(); });
    ASSERT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(Voxels(), saved);
    EXPECT_EQ(props->GetAllPlacedPrefabs().size(), 60u);
    // The largest item is a chunk rebuild: a written chunk holds at most 16 x 16 x 2 voxels.
    ExpectPacedByBudget(shares, budget, WorkMeter::kRebuild);
  }
}

TEST_F(MapFiles, ADamagedFileLeavesTheWorldAsItWasAndReportsFailure) {
  world->mapSize = 10;
  world->GenerateGround();
  const auto before = Voxels();
  struct Case {
    const char* name;
    Bytes body;
  };
  // Two records are encoded and the body is then cut to 22 bytes: the count, one whole record and
  // five bytes of the second. The count still promises two.
  Bytes cut = voxel::EncodeMapBody(std::vector<voxel::MapVoxel>{{{0, 0, 0}, 1}, {{0, 0, 1}, 1}}, {}, {}, "{}");
  cut.resize(4 + 13 + 5);
  // A complete body with one byte too many: nothing is missing, yet it must be refused, because
  // the extension has to end where the file ends.
  Bytes longer = voxel::EncodeMapBody(std::vector<voxel::MapVoxel>{{{0, 0, 0}, 1}, {{0, 0, 1}, 1}}, {}, {}, "{}");
  longer.push_back(7);
  // Each body breaks a different rule: too short even for the count, cut inside a record, a count
  // of -1, and bytes left over at the end.
  const Case cases[] = {
      {"two bytes", {1, 2}},
      {"ends inside the voxels", cut},
      {"a negative voxel count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"one byte after the extension", longer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw("坏地图", c.body);
    // Clears the tip of the previous pass, so the failure text checked below must come from this
    // load.
    hud->ShowTip("");
    EXPECT_EQ(Load("坏地图"), std::optional<bool>(false));
    EXPECT_EQ(Voxels(), before);
    EXPECT_EQ(hud->currentTip(), "地图读取失败");
    // A refused load must also release the loading state, or the next pass would be turned away as
    // a second load.
    EXPECT_FALSE(world->isLoading());
  }
  // Checked after the loop, so it is one line for each of the four bodies.
  EXPECT_EQ(log.Count("地图文件已损坏，未读取: "), 4);
}

TEST_F(MapFiles, MapsOverTheCapsAreRefused) {
  for (int x = 0; x < 48; x += 16) world->CreateVoxel({x, 0, 0}, kStone);  // three chunks
  ASSERT_TRUE(world->SaveMap("测试地图"));
  world->mapSize = 4;
  world->RegenerateGround();
  const auto before = Voxels();
  // 4,096 cells of 4 bytes are 16,384 bytes a chunk, so the three chunks of the saved map need
  // 49,152.
  constexpr size_t kChunkCellBytes = 16 * 16 * 16 * sizeof(int32_t);
  struct Case {
    const char* name;
    size_t cellBudget, maxBody;
  };
  // The first case is one byte short of the three chunks. The second has just enough cell storage
  // but allows a body of 40 bytes, while the count and three records alone need at least 4 + 39 =
  // 43.
  for (const Case& c : {Case{"cell storage", 3 * kChunkCellBytes - 1, voxel::kMaxMapBodyBytes},
                        Case{"body bytes", 3 * kChunkCellBytes, 40}}) {
    SCOPED_TRACE(c.name);
    world->mapCellBudgetBytes = c.cellBudget;
    world->maxMapBodyBytes = c.maxBody;
    EXPECT_EQ(Load("测试地图"), std::optional<bool>(false));
    EXPECT_EQ(Voxels(), before);
  }
  // The same file loads once the budget equals its need exactly: the limit is inclusive, and the
  // refusals above came from the caps and not from the file.
  world->mapCellBudgetBytes = 3 * kChunkCellBytes;
  world->maxMapBodyBytes = voxel::kMaxMapBodyBytes;
  EXPECT_EQ(Load("测试地图"), std::optional<bool>(true));
  EXPECT_EQ(world->GetChunkCount(), 3);
}

// A few kilobytes of GZip that would touch 199,000 chunks: refused by the default budget while
// the file is checked, long before it could build them.
TEST_F(MapFiles, ATinyFileThatWouldCreateChunksBeyondTheBudgetIsRefused) {
  std::vector<voxel::MapVoxel> spread;
  // A step of 16 along x puts each voxel in a chunk of its own, the dearest map for its number of
  // records, while the even spacing lets it compress to almost nothing.
  for (int i = 0; i < 199000; ++i) spread.push_back({{i * 16, 0, 0}, kStone});
  const Bytes file = voxel::PackMapFile(voxel::EncodeMapBody(spread, {}, {}, "{}")).bytes;
  EXPECT_LT(file.size(), 10000u);
  ASSERT_TRUE(engine::Files::CreateDirectories(PathOf("炸弹").parent_path()));
  // PackMapFile already gives the finished file, so it is written as it is; WriteRaw would encrypt
  // it a second time.
  ASSERT_TRUE(engine::Files::WriteFileAtomic(PathOf("炸弹"), file));
  world->mapSize = 4;
  world->RegenerateGround();
  const auto before = Voxels();
  const int chunksBefore = world->GetChunkCount();

  std::optional<bool> result;
  world->LoadMap("炸弹", [&result](bool ok) { result = ok; });
  int frames = 0;
  for (; frames < 10000 && !result; ++frames) app.Step();
  EXPECT_EQ(result, std::optional<bool>(false));
  // Stopped at the 8,193rd chunk: about 128 looks at the clock (one per 64 records) and one a frame.
  EXPECT_LT(clock->reads * world_settings::kRecordsPerBudgetCheck, 199000 / 10);
  EXPECT_EQ(world->GetChunkCount(), chunksBefore);
  EXPECT_EQ(Voxels(), before);
  EXPECT_EQ(hud->currentTip(), "地图读取失败");
  EXPECT_EQ(log.Count("地图文件已损坏，未读取: 地图超出内存预算"), 1);
}

TEST_F(MapFiles, AMissingFileOrABadNameReportsFailureAndChangesNothing) {
  world->CreateVoxel({1, 2, 3}, kStone);
  // The first name is well formed but has no file; the others are names that must not become a
  // path. All five take the same way out, with the same log text and a callback of false.
  for (const char* name : {"没有这张地图", "", "..", "../escape", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Load(name), std::optional<bool>(false));
    EXPECT_EQ(world->GetVoxelCount(), 1);
  }
  EXPECT_EQ(log.Count("地图文件不存在: "), 5);
}

TEST_F(MapFiles, BadMapNamesAreNeverWritten) {
  world->CreateVoxel({1, 2, 3}, kStone);
  // Covers the empty name, the two dot names, both kinds of slash, control characters, a byte that
  // is not valid UTF-8 and a name of 201 letters.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape", "a/b", "a\\b", "a\tb", "a\nb",
                                                          "\xFF", std::string(201, 'n')}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(world->SaveMap(name));
    EXPECT_EQ(hud->currentTip(), std::string("保存失败") + name);
  }
  // Looks in the places where "../escape" could have landed if the name had been joined to the
  // maps folder.
  EXPECT_FALSE(engine::Files::Exists(app.dataDir() / "escape.map"));
  EXPECT_FALSE(engine::Files::Exists(app.dataDir() / "maps" / "escape"));
  const auto written = engine::Files::ListDirectories(app.dataDir() / "maps");
  // Either no maps folder was made or it is empty; both show that nothing was written.
  EXPECT_TRUE(!written || written->empty());
}

TEST_F(MapFiles, AFailedWriteKeepsTheOldFileWhole) {
  world->CreateVoxel({1, 2, 3}, kStone);
  ASSERT_TRUE(world->SaveMap("测试地图"));
  const Bytes old = engine::Files::ReadAllBytes(PathOf("测试地图")).value_or({});
  // Makes the new contents differ from the saved ones, so an unchanged file proves that the old
  // one was kept.
  world->CreateVoxel({4, 5, 6}, kDirt);
  engine::Files::SetWriteFaultForTesting([](const std::filesystem::path&) { return true; });
  const engine::Status s = world->SaveMap("测试地图");
  // The hook is shared by all file writes, so it is removed straight after the save and before any
  // check, or it would reach into later tests.
  engine::Files::SetWriteFaultForTesting(nullptr);
  EXPECT_FALSE(s);
  EXPECT_EQ(hud->currentTip(), "保存失败测试地图");
  EXPECT_TRUE(log.Has("地图保存失败: ", engine::LogType::Error));
  EXPECT_EQ(engine::Files::ReadAllBytes(PathOf("测试地图")).value_or({}), old);
}

TEST_F(MapFiles, ASecondLoadWhileOneRunsIsRefused) {
  for (int x = 0; x < 100; ++x) world->CreateVoxel({x, 0, 0}, kStone);
  ASSERT_TRUE(world->SaveMap("测试地图"));
  world->frameWorkBudgetSeconds = 0;  // yields at every check: the first load is still running
  std::optional<bool> first, second;
  world->LoadMap("测试地图", [&first](bool ok) { first = ok; });
  world->LoadMap("测试地图", [&second](bool ok) { second = ok; });
  // The refusal arrives inside the call, before any frame is stepped. The first load must still
  // finish and report its own result.
  EXPECT_EQ(second, std::optional<bool>(false));
  for (int i = 0; i < 100 && !first; ++i) app.Step();
  EXPECT_EQ(first, std::optional<bool>(true));
  EXPECT_EQ(world->GetVoxelCount(), 100);
}

TEST_F(MapFiles, StoredNoVoxelIsDroppedAndUnknownIndicesSurviveAResave) {
  // An index of -1 means no voxel, so that record is read but not placed. Index 40 is unknown to
  // the library yet must be kept, which leaves two voxels.
  WriteRaw("测试地图", voxel::EncodeMapBody(
                           std::vector<voxel::MapVoxel>{{{0, 0, 0}, -1}, {{0, 0, 1}, kUnknownMaterial}, {{0, 0, 2}, 1}},
                           {}, {}, "{}"));
  ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));
  EXPECT_FALSE(world->HasVoxel({0, 0, 0}));
  EXPECT_EQ(world->GetVoxelData({0, 0, 1}).materialIndex, kUnknownMaterial);
  EXPECT_EQ(world->GetVoxelCount(), 2);
  ASSERT_TRUE(world->SaveMap("测试地图"));
  // The map is too small to be compressed, so decrypting gives the body that ParseMapBody takes.
  // Parsing the file directly shows what was stored, without going through the loader again.
  Bytes file = engine::Files::ReadAllBytes(PathOf("测试地图")).value_or({});
  SimpleEncrypt::Decrypt(file);
  auto content = voxel::ParseMapBody(file, voxel::MapLayout::Current);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->voxels,
            (std::vector<voxel::MapVoxel>{{{0, 0, 1}, kUnknownMaterial}, {{0, 0, 2}, 1}}));
}

TEST_F(MapFiles, TheEnvironmentReachesTheEditorsControls) {
  auto& skybox = app.scene().CreateObject("Skybox").AddComponent<DropdownControl>();
  skybox.AddOptions({"默认", "晴天", "黄昏"});
  auto& slider = app.scene().CreateObject("Light").AddComponent<SliderControl>();
  // Leaves room for the 1.25 of the first case.
  slider.maxValue = 2;
  auto& weather = app.scene().CreateObject("Weather").AddComponent<DropdownControl>();
  weather.AddOptions({"晴", "雨", "雪"});
  ui->skyboxDropdown = skybox;
  ui->lightIntensitySlider = slider;
  ui->weatherDropdown = weather;
  // Starts away from 0, so the first case passes only if the load really moves the dropdown.
  skybox.SetValue(2);
  struct Case {
    voxel::MapEnvironment env;
    int skyboxValue;
    int storedSkybox;
  };
  // The dropdown sits one above the stored index, its first option standing for -1: a stored -1
  // shows as 0 and a stored 1 as 2. The environment info keeps the stored number and not the
  // control's value.
  for (const Case& c : {Case{{-1, 1.25f, 2}, 0, -1}, Case{{1, 0.5f, 1}, 2, 1}}) {
    SCOPED_TRACE(c.env.skyboxIndex);
    WriteRaw("测试地图", voxel::EncodeMapBody({}, {}, c.env, "{}"));
    ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));
    EXPECT_EQ(skybox.value(), c.skyboxValue);
    EXPECT_FLOAT_EQ(slider.value(), c.env.lightIntensity);
    EXPECT_EQ(weather.value(), c.env.weatherIndex);
    ASSERT_TRUE(ui->environmentInfo);
    EXPECT_EQ(ui->environmentInfo->skyboxIndex, c.storedSkybox);
    EXPECT_EQ(ui->environmentInfo->weatherIndex, c.env.weatherIndex);
  }
}

TEST_F(MapFiles, WithoutAnEditorTheMapIsSavedWithTheDefaultSky) {
  // With no interface there is no environment to read, and the save has to fall back to index -1,
  // intensity 1 and weather 0 instead of failing.
  world->voxelUI = nullptr;
  world->CreateVoxel({0, 0, 0}, kStone);
  ASSERT_TRUE(world->SaveMap("测试地图"));
  Bytes file = engine::Files::ReadAllBytes(PathOf("测试地图")).value_or({});
  SimpleEncrypt::Decrypt(file);
  auto content = voxel::ParseMapBody(file, voxel::MapLayout::Current);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->environment, (voxel::MapEnvironment{-1, 1.0f, 0}));
}

TEST_F(MapFiles, AnOldLayoutFileLoadsWithItsProps) {
  // Writes the old layout by hand, lowest byte first, so the test does not depend on any encoder
  // for it.
  auto i32 = [](Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  auto f32 = [&](Bytes& b, float f) {
    uint32_t u;
    // Copies the bit pattern of the float, which a cast would turn into a rounded integer.
    std::memcpy(&u, &f, 4);
    i32(b, static_cast<int32_t>(u));
  };
  Bytes body;
  i32(body, 2);
  // Two records of four integers: x, y, z and material. With the count they end at byte 36, and
  // the prop behind them makes the body longer than that, as the old layout needs.
  for (int v : {3, 4, 5, int{kDirt}, -2, 0, 7, int{kStone}}) i32(body, v);
  // One prop with index 0, then ten floats: position 1, 2, 3, rotation 0, 0, 0, 1 and scale 2, 2,
  // 2. The file ends there, without an environment.
  i32(body, 1);
  i32(body, 0);
  for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 2.0f, 2.0f}) f32(body, f);
  WriteRaw("旧格式", body);
  ASSERT_EQ(Load("旧格式"), std::optional<bool>(true));
  EXPECT_EQ(world->GetVoxelData({3, 4, 5}).materialIndex, kDirt);
  EXPECT_EQ(world->GetVoxelData({-2, 0, 7}).materialIndex, kStone);
  ASSERT_EQ(props->GetAllPlacedPrefabs().size(), 1u);
  EXPECT_EQ(props->GetAllPlacedPrefabs()[0]->transform().localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(log.Count("检测到旧格式地图文件，使用兼容模式读取"), 1);
  // Neither of these messages belongs to the old layout's path, so their absence shows which
  // reader ran.
  EXPECT_EQ(log.Count("地图异步读取完成"), 0);
  EXPECT_EQ(log.Count("无扩展区，所有预制体灯光参数使用默认值"), 0);
}

TEST_F(MapFiles, WithoutAnExtensionPropsKeepTheirOwnLightValues) {
  voxel::PlacedPrefabData lamp;
  lamp.prefabIndex = 1;
  const std::vector<voxel::PlacedPrefabData> list = {lamp};
  // The empty text matters: it makes the extension exactly 8 bytes, a tag and a length of zero, so
  // the cut below ends right behind the prop.
  Bytes body = voxel::EncodeMapBody({}, list, {}, "");
  body.resize(body.size() - 8 - 12);  // drop the environment and the extension block
  WriteRaw("测试地图", body);
  ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));
  ASSERT_EQ(props->GetAllPlacedPrefabs().size(), 1u);
  const auto* light = props->GetAllPlacedPrefabs()[0]->GetComponent<engine::Light>();
  ASSERT_NE(light, nullptr);
  // With nothing stored for the light, the placed prop keeps the value its prefab came with, which
  // here is the default of a new Light.
  EXPECT_EQ(light->range, engine::Light().range);
  EXPECT_EQ(log.Count("无扩展区，所有预制体灯光参数使用默认值"), 1);
}

TEST_F(MapFiles, TheWritersFileLessItsLastByteLoadsEverythingButThePropLights) {
  world->CreateVoxel({-20, 0, 0}, kStone);  // the first two share x: the old layout's test holds
  world->CreateVoxel({-20, 0, 1}, kStone);
  BuildSample();
  const auto voxelsBefore = Voxels();
  ASSERT_TRUE(world->SaveMap("测试地图"));
  Bytes file = engine::Files::ReadAllBytes(PathOf("测试地图")).value_or({});
  ASSERT_GT(file.size(), 1u);
  // The lost byte belongs to the extension at the end of the body, so only the light values may be
  // lost with it.
  file.pop_back();
  ASSERT_TRUE(engine::Files::WriteFileAtomic(PathOf("测试地图"), file));
  world->mapSize = 4;
  world->RegenerateGround();
  ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));
  EXPECT_EQ(Voxels(), voxelsBefore);
  EXPECT_EQ(props->GetAllPlacedPrefabs().size(), 2u);
  ASSERT_TRUE(ui->environmentInfo);
  EXPECT_EQ(ui->environmentInfo->skyboxIndex, 2);
  // A body with a damaged end must still be taken for the current layout; read as the old one, its
  // records would give other voxels.
  EXPECT_EQ(log.Count("检测到旧格式地图文件"), 0);
  EXPECT_EQ(log.Count("扩展区灯光数据已加载"), 0);
}

// A load replaces the world, props included, whether the map has props or not.
TEST_F(MapFiles, ALoadReplacesThePropsAlreadyPlaced) {
  PlaceProp(0, {1, 1, 1}, engine::Quat::identity, {1, 1, 1}, nullptr);
  // Copied before the loop, while this prop is the only one, so it stays usable after the loads
  // remove the object.
  const std::vector<voxel::PlacedPrefabData> one = {props->GetAllPlacedPrefabData()[0]};
  struct Case {
    const char* name;
    std::vector<voxel::PlacedPrefabData> stored;
  };
  for (const Case& c : {Case{"none", {}}, Case{"one", one}}) {
    SCOPED_TRACE(c.name);
    // The first pass loads over three props and must leave none; the second loads over two and
    // must leave one.
    PlaceProp(1, {2, 2, 2}, engine::Quat::identity, {1, 1, 1}, nullptr);
    PlaceProp(1, {3, 2, 2}, engine::Quat::identity, {1, 1, 1}, nullptr);
    WriteRaw("测试地图", voxel::EncodeMapBody(std::vector<voxel::MapVoxel>{{{0, 0, 0}, kStone}}, c.stored, {}, "{}"));
    ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));
    app.Step();  // let destroyed objects go
    // The list and the scene are counted separately, since an object dropped from the list could
    // still stand in the scene.
    EXPECT_EQ(props->GetAllPlacedPrefabs().size(), c.stored.size());
    EXPECT_EQ(app.scene().FindObjectsOfType<customPrefabItem>().size(), c.stored.size());
  }
}

TEST_F(MapFiles, ADamagedExtensionOrABadPropIsSkippedAndTheRestLoads) {
  voxel::PlacedPrefabData lamp;
  lamp.prefabIndex = 1;
  lamp.position = {1, 2, 3};
  voxel::PlacedPrefabData broken = lamp;
  broken.position.y = std::numeric_limits<float>::quiet_NaN();
  // The prop with the NaN comes first, so the good one behind it is found only if the bad record
  // is stepped over by its full length.
  const std::vector<voxel::PlacedPrefabData> list = {broken, lamp};
  Bytes body = voxel::EncodeMapBody(std::vector<voxel::MapVoxel>{{{0, 0, 0}, kStone}}, list, {1, 0.5f, 2}, "{}");
  // Takes off the 2 bytes of text and the 4 of length but leaves the tag, so the loader recognises
  // the block and then meets the bad length.
  body.resize(body.size() - 2 - 4);  // the text and its length
  for (int b : {0xFE, 0xFF, 0xFF, 0xFF}) body.push_back(static_cast<uint8_t>(b));  // L = -2
  WriteRaw("测试地图", body);
  ASSERT_EQ(Load("测试地图"), std::optional<bool>(true));
  EXPECT_EQ(world->GetVoxelCount(), 1);
  ASSERT_EQ(props->GetAllPlacedPrefabs().size(), 1u);
  EXPECT_EQ(props->GetAllPlacedPrefabs()[0]->transform().position(), Vector3(1, 2, 3));
  ASSERT_TRUE(ui->environmentInfo);
  // The environment lies before the extension, so it survives when the extension is skipped.
  EXPECT_EQ(ui->environmentInfo->weatherIndex, 2);
  EXPECT_TRUE(log.Has("已丢弃 1 个数据无效的预制体", engine::LogType::Warning));
  EXPECT_TRUE(log.Has("扩展区长度无效，已跳过扩展区", engine::LogType::Warning));
}

}  // namespace
}  // namespace voxel_test
