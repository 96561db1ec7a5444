/*
 * Checks the prop library, the records of placed props, their light values and the switch between
 * editor and play on a headless app. Tests that need a library build a Props, which owns the app,
 * the system and two templates; they drive the public calls and read the outcome from the scene
 * objects. Table-driven tests build a fresh Props for each case, so props placed for one case
 * can't be counted in the next.
 */
#include "mapeditor/custom_prefab_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A library of a plain box (0) and a lamp (1), as the map files name them.
struct Props {
  engine::HeadlessApp app;
  CustomPrefabSystem* system = nullptr;

  Props() {
    system = &app.scene().CreateObject("CustomPrefabSystem").AddComponent<CustomPrefabSystem>();
    system->prefabLibrary = std::make_shared<CustomPrefabLibrary>();
    auto& lib = system->prefabLibrary->prefabs;
    // Two entries make 2 the first index outside the library, which the lookup and restore tests
    // rely on.
    lib.resize(2);
    lib[0].displayName = "木箱";
    // Neither template adds a collider, so a BoxCollider found after a restore must have come from
    // the system.
    lib[0].prefab = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
      return s.CreateObject("Crate", parent);
    };
    lib[1].displayName = "路灯";
    lib[1].hasLight = true;
    lib[1].prefab = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
      auto& go = s.CreateObject("Lamp", parent);
      // The light sits on a child of the lamp, so code that looked at the root object alone would
      // miss it.
      s.CreateObject("Light", &go.transform()).AddComponent<engine::Light>();
      return go;
    };
  }
  engine::Light* LightOf(engine::GameObject* go) { return go->GetComponentInChildren<engine::Light>(true); }
};

// Rotation, scale and light values keep their defaults, so a test changes just the field it is
// about.
CustomPrefabSystem::PlacedPrefabData Record(int index, engine::Vector3 at) {
  CustomPrefabSystem::PlacedPrefabData d;
  d.prefabIndex = index;
  d.position = at;
  return d;
}

}  // namespace

TEST(CustomPrefabLibraryTest, GetPrefabInfoAnswersOnlyInsideTheLibrary) {
  Props p;
  EXPECT_EQ(p.system->GetPrefabInfo(-1), nullptr);
  EXPECT_EQ(p.system->GetPrefabInfo(2), nullptr);  // the count itself
  ASSERT_NE(p.system->GetPrefabInfo(1), nullptr);
  EXPECT_EQ(p.system->GetPrefabInfo(1)->displayName, "路灯");
  p.system->prefabLibrary.reset();
  EXPECT_EQ(p.system->GetPrefabInfo(0), nullptr);
}

TEST(CustomPrefabRecordsTest, TheIndexComesFromTheItemElseTheListPosition) {
  Props p;
  auto& tagged = p.app.scene().CreateObject("a");
  // 7 lies outside the two-entry library: the record must carry the item's index as it stands.
  tagged.AddComponent<customPrefabItem>().prefabIndex = 7;
  auto& bare = p.app.scene().CreateObject("b");
  p.system->AddPlacedPrefab(tagged);
  // This object has no item, so its record falls back to its place in the list, 1 for the second
  // one added.
  p.system->AddPlacedPrefab(bare);
  const auto records = p.system->GetAllPlacedPrefabData();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].prefabIndex, 7);
  EXPECT_EQ(records[1].prefabIndex, 1);
}

TEST(CustomPrefabRecordsTest, RestoreSkipsRecordsItCannotTrust) {
  struct Case {
    const char* what;
    CustomPrefabSystem::PlacedPrefabData record;
  };
  auto with = [](auto change) {
    auto d = Record(0, {1, 0, 1});
    change(d);
    return d;
  };
  // The last case leaves hasLightData false, so light numbers must be finite even in a record that
  // claims no light.
  const Case cases[] = {
      {"index the library lacks", Record(2, {0, 0, 0})},
      {"negative index", Record(-1, {0, 0, 0})},
      {"NaN position", Record(0, {kNaN, 0, 0})},
      {"infinite scale", with([](auto& d) { d.scale = {1, kInf, 1}; })},
      {"NaN rotation", with([](auto& d) { d.rotation.x = kNaN; })},
      {"NaN light range", with([](auto& d) { d.hasLightData = true, d.lightRange = kNaN; })},
      {"infinite light intensity", with([](auto& d) { d.lightIntensity = -kInf; })},
  };
  for (const Case& c : cases) {
    Props p;
    // With the bad record skipped one prop is left, and its position (5, 0, 5) shows it is the
    // valid one.
    p.system->RestorePlacedPrefabs({Record(0, {5, 0, 5}), c.record});
    const auto placed = p.system->GetAllPlacedPrefabs();
    ASSERT_EQ(placed.size(), 1u) << c.what;
    EXPECT_EQ(placed[0]->transform().position(), engine::Vector3(5, 0, 5)) << c.what;
  }
}

TEST(CustomPrefabRecordsTest, RestoreNamesIndexesCollidesAndNormalisesRotations) {
  Props p;
  auto zero = Record(0, {0, 0, 0});
  // Four zeros can't be scaled to unit length, so the identity is expected in their place; the
  // longer one is scaled from w = 2 to 1. The loop below checks both through w.
  zero.rotation = engine::Quaternion(0, 0, 0, 0);
  auto longer = Record(1, {2, 0, 0});
  longer.rotation = engine::Quaternion(2, 0, 0, 0);  // twice the identity
  longer.hasLightData = true;
  longer.lightRange = 6;
  longer.lightIntensity = 0.25f;
  p.system->RestorePlacedPrefabs({zero, longer});
  p.system->RestorePlacedPrefabs({zero, longer});  // a second load replaces, never adds
  const auto placed = p.system->GetAllPlacedPrefabs();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0]->name(), "木箱_0");
  EXPECT_EQ(placed[1]->name(), "路灯_1");
  for (auto* go : placed) {
    const engine::Quaternion q = go->transform().rotation();
    EXPECT_NEAR(q.w, 1, 1e-6f);
    EXPECT_NE(go->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(go->activeInHierarchy());  // out of the inactive holder it was built under
    EXPECT_EQ(go->transform().parent(), nullptr);
  }
  EXPECT_EQ(placed[1]->transform().position(), engine::Vector3(2, 0, 0));
  EXPECT_EQ(placed[1]->GetComponent<customPrefabItem>()->prefabIndex, 1);
  EXPECT_FLOAT_EQ(p.LightOf(placed[1])->range, 6);
  EXPECT_FLOAT_EQ(p.LightOf(placed[1])->intensity, 0.25f);
}

TEST(CustomPrefabLightsTest, ALightRecordMatchesItsIndexCloserThanOneCentimetre) {
  struct Case {
    const char* what;
    LightData record;
    bool matches;
  };
  const Case cases[] = {
      {"0.0099 away", {1, {0.0099f, 0, 0}, 5, 2}, true},
      {"0.01 away", {1, {0, 0.01f, 0}, 5, 2}, false},
      {"another index", {0, {0, 0, 0}, 5, 2}, false},
      {"NaN position", {1, {kNaN, 0, 0}, 5, 2}, false},
      {"NaN range", {1, {0, 0, 0}, kNaN, 2}, false},
      {"infinite intensity", {1, {0, 0, 0}, 5, kInf}, false},
  };
  for (const Case& c : cases) {
    Props p;
    p.system->RestorePlacedPrefabs({Record(1, {0, 0, 0})});
    p.system->ApplyLightDataToPrefabs({c.record});
    const engine::Light* light = p.LightOf(p.system->GetAllPlacedPrefabs()[0]);
    // A match shows as range 5, the record's value. The limit itself is excluded: 0.0099 is under
    // 0.01 and matches, 0.01 is not closer and doesn't.
    EXPECT_EQ(light->range == 5, c.matches) << c.what;
  }
}

TEST(CustomPrefabLightsTest, TwoLampsAtOnePointBothTakeTheFirstRecord) {
  Props p;
  p.system->RestorePlacedPrefabs({Record(1, {1, 1, 1}), Record(1, {1, 1, 1})});
  // Both records fit both lamps. The first must win each time, so a record is not used up by the
  // first lamp that takes it.
  p.system->ApplyLightDataToPrefabs({{1, {1, 1, 1}, 4, 0.5f}, {1, {1, 1, 1}, 9, 3}});
  for (auto* go : p.system->GetAllPlacedPrefabs()) {
    EXPECT_FLOAT_EQ(p.LightOf(go)->range, 4);
    EXPECT_FLOAT_EQ(p.LightOf(go)->intensity, 0.5f);
  }
}

TEST(CustomPrefabItemTest, ChangeModeShowsEditorPartsOnlyInTheEditor) {
  engine::HeadlessApp app;
  auto& root = app.scene().CreateObject("Marker");
  auto& item = root.AddComponent<customPrefabItem>();
  auto& box = root.AddComponent<engine::BoxCollider>();
  auto& model = app.scene().CreateObject("ShowModel", &root.transform());
  item.meshCollider = box;
  item.showModels.emplace_back(model);
  // Going false, true, false shows the switch in both directions, whatever state the parts started
  // in.
  for (bool editor : {false, true, false}) {
    item.ChangeMode(editor);
    EXPECT_EQ(box.enabled(), editor);
    EXPECT_EQ(model.activeSelf(), editor);
  }
}
