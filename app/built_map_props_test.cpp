#include "app/built_map_props.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"
#include "match/capture_point.h"

// Saved maps name props by position, so every template must say its own position; the markers
// and the flags the editor reads must each be somewhere in the library.
TEST(BuiltMapPropsTest, EveryTemplateCarriesItsPositionAndTheLibraryHoldsWhatMapsNeed) {
  engine::HeadlessApp app;
  const auto library = CreateBuiltMapPropLibrary();
  int red = 0, blue = 0, capture = 0, nav = 0, lamps = 0;
  bool snap = false, fixedYaw = false, fixedSize = false, offsetAndScale = false;
  for (int i = 0; i < library->Count(); ++i) {
    const CustomPrefabInfo& info = library->prefabs[i];
    engine::GameObject& go = engine::Instantiate(info.prefab);
    const auto* item = go.GetComponent<customPrefabItem>();
    ASSERT_NE(item, nullptr) << info.displayName;
    EXPECT_EQ(item->prefabIndex, i) << info.displayName;
    EXPECT_NE(go.GetComponent<engine::Collider>(), nullptr) << info.displayName;  // the root is what aim hits
    const bool lit = go.GetComponentInChildren<engine::Light>(true) != nullptr;
    EXPECT_EQ(lit, info.hasLight) << info.displayName;
    lamps += lit;
    red += item->redPoint;
    blue += item->bluePoint;
    nav += item->isFindPath;
    if (item->capturePoint) {
      ++capture;
      EXPECT_EQ(item->capturePoint.get(), go.GetComponent<CapturePoint>());
    }
    if (item->redPoint || item->bluePoint || item->isFindPath || item->capturePoint) {
      EXPECT_FALSE(item->showModels.empty()) << info.displayName;  // a marker is seen in the editor
      EXPECT_TRUE(item->meshCollider) << info.displayName;
    }
    snap |= info.forceGridSnap;
    fixedYaw |= info.disableRotation;
    fixedSize |= info.disableScaling;
    offsetAndScale |= info.gridOffset != engine::Vector3(0, 0, 0) && info.defaultScale != engine::Vector3(1, 1, 1);
  }
  EXPECT_GE(library->Count(), 19);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(blue, 1);
  EXPECT_EQ(capture, 1);
  EXPECT_EQ(nav, 1);
  EXPECT_EQ(lamps, 2);
  EXPECT_TRUE(snap && fixedYaw && fixedSize && offsetAndScale);
}
