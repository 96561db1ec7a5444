/*
 * Drives the map editor's custom prop tools without a window, frame by frame, and checks aiming,
 * preview, placing, nudging, sounds and removal. PropScene gives the scene-based tests their
 * world: a camera, four templates, an editor in create mode and a started map. A typical test sets
 * ground or a placed prop ahead of the camera, selects a template, then steps a frame so that the
 * preview is aimed before it is read or placed. Expected distances come from the faces of the
 * boxes, so resizing a box or moving the camera changes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "mapeditor/custom_prefab_destroyer.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/simple_voxel_ui.h"

using engine::GameObject;
using engine::Vector3;

namespace {

constexpr int kPropLayer = 12;

void ExpectNear(const Vector3& a, const Vector3& b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A built map in prop mode: the player's camera at (0, 1, 0) looking along +z, the editor in
// create mode, and a library of a crate (0), a lamp (1), a tall wall with an offset (2) and a
// grid-snapped block (3), each a box on the props' layer.
struct PropScene {
  // 1/64 is exact in binary, so frame times add up without rounding: 32 steps make exactly 0.5 s.
  engine::HeadlessApp app{1.0 / 64};
  CustomPrefabSystem* props = nullptr;
  SimpleVoxelUI* ui = nullptr;
  GameObject* eye = nullptr;

  // Returns a recipe, not an object: the lambda copies its arguments and builds a new root with a
  // Model child on each run. The name is kept as a bare pointer, so it must outlive the recipe, as
  // string literals do. The collider goes on the root, the one place from which removal accepts a
  // hit.
  static engine::Prefab Box(const char* name, bool light, bool collider = true) {
    return [=](engine::Scene& s, engine::Transform* parent) -> GameObject& {
      auto& go = s.CreateObject(name, parent);
      go.SetLayer(kPropLayer);
      if (collider) go.AddComponent<engine::BoxCollider>();
      auto& model = s.CreateObject("Model", &go.transform());
      model.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::CreateBox({1, 1, 1});
      model.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<engine::Material>());
      if (light) s.CreateObject("Light", &go.transform()).AddComponent<engine::Light>().range = 3;
      return go;
    };
  }

  PropScene() {
    auto& cam = app.scene().CreateObject("PlayerCamera");
    cam.SetTag("MainCamera");
    cam.AddComponent<engine::Camera>();
    cam.transform().SetPosition({0, 1, 0});
    eye = &cam;
    props = &app.scene().CreateObject("CustomPrefabSystem").AddComponent<CustomPrefabSystem>();
    props->prefabLibrary = std::make_shared<CustomPrefabLibrary>();
    auto& lib = props->prefabLibrary->prefabs;
    lib.resize(4);
    lib[0].prefab = Box("Crate", false, /*collider=*/false);
    lib[0].displayName = "木箱";
    lib[1].prefab = Box("Lamp", true);
    lib[1].displayName = "路灯";
    lib[1].hasLight = true;
    lib[2].prefab = Box("Wall", false);
    lib[2].displayName = "墙";
    lib[2].gridOffset = {0.5f, 0, 0};
    lib[2].defaultScale = {1, 2, 1};
    lib[3].prefab = Box("Block", false);
    lib[3].displayName = "方块";
    lib[3].forceGridSnap = true;
    ui = &app.scene().CreateObject("SimpleVoxelUI").AddComponent<SimpleVoxelUI>();
    ui->isCreateMode = true;
    ui->currentMode = SimpleVoxelUI::BuildMode::CustomPrefab;
    props->StartMap();
  }

  // A wall of the ground's layer across the line of sight at distance z.
  GameObject& Ground(float z) {
    auto& g = app.scene().CreateObject("Ground");
    g.SetLayer(kPropLayer);
    g.transform().SetPosition({0, 1, z});
    // The box is 0.2 thick and centred on z, so its near face is 0.1 closer to the camera:
    // Ground(4) is hit at z = 3.9.
    g.AddComponent<engine::BoxCollider>().SetSize({10, 10, 0.2f});
    return g;
  }
  // Makes a prop by hand, so a test can have one at a known distance without going through a
  // preview. Ground shares its layer, so registering it with AddPlacedPrefab is what marks it as a
  // prop. Its near face lies at z - 0.5.
  GameObject& Placed(float z) {
    auto& p = app.scene().CreateObject("PlacedRoot");
    p.SetLayer(kPropLayer);
    p.transform().SetPosition({0, 1, z});
    p.AddComponent<engine::BoxCollider>();
    auto& model = app.scene().CreateObject("Model", &p.transform());
    model.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<engine::Material>());
    props->AddPlacedPrefab(p);
    return p;
  }
  GameObject* Preview() { return props->previewObject(); }
};

}  // namespace

// A placed prop within reach wins even over ground in front of it, ground is the fallback, and
// with neither the preview exists but stays hidden.
TEST(PropPlacementTest, TheLineOfSightTargetsAPlacedPropBeforeTheGround) {
  struct Case {
    const char* what;
    float ground, prop;  // distances along +z; 0: none
    bool shown;
    float targetZ;
    bool highlighted;
  };
  // In the first row the ground's face is at 2.9 and the prop's at 5.5, yet 5.5 is wanted. In the
  // last row the face at 11.9 lies past the reach, so the outcome equals that of an empty scene.
  const Case cases[] = {
      {"ground first, a prop further on", 3, 6, true, 5.5f, true},
      {"ground only", 4, 0, true, 3.9f, false},
      {"nothing within reach", 0, 0, false, 0, false},
      {"beyond the reach of 10 m", 12, 0, false, 0, false},
  };
  for (const Case& c : cases) {
    PropScene s;
    if (c.ground > 0) s.Ground(c.ground);
    GameObject* prop = c.prop > 0 ? &s.Placed(c.prop) : nullptr;
    s.props->SetCurrentPrefab(1);
    s.app.Step();
    ASSERT_NE(s.Preview(), nullptr) << c.what;
    EXPECT_EQ(s.Preview()->activeSelf(), c.shown) << c.what;
    if (c.shown) EXPECT_NEAR(s.props->lastPreviewPos.z, c.targetZ, 1e-3f) << c.what;
    EXPECT_EQ(s.props->highlightedPrefab(), c.highlighted ? prop : nullptr) << c.what;
  }
}

// Two cameras carry the MainCamera tag, but only the player's is enabled. It faces the right wall,
// centred on x = 5 and 0.2 thick, so the hit is at 4.9. Aiming through the overview camera would
// hit the ground ahead instead and give x = 0.
TEST(PropPlacementTest, TheAimFollowsTheCameraOfTheFrame) {
  PropScene s;
  s.Ground(4);
  auto& right = s.app.scene().CreateObject("RightWall");
  right.SetLayer(kPropLayer);
  right.transform().SetPosition({5, 1, 0});
  right.AddComponent<engine::BoxCollider>().SetSize({0.2f, 10, 10});
  // The overview camera of the start, switched off once the player is placed.
  auto& overview = s.app.scene().CreateObject("OverviewCamera");
  overview.SetTag("MainCamera");
  overview.AddComponent<engine::Camera>().SetEnabled(false);
  overview.transform().SetPosition({0, 1, 0});
  s.eye->transform().SetEulerAngles({0, 90, 0});  // the player looks along +x
  s.props->SetCurrentPrefab(0);
  s.app.Step();
  EXPECT_NEAR(s.props->lastPreviewPos.x, 4.9f, 1e-3f);
}

// On a tie the even neighbour wins: 2.5 gives 2 but 3.5 gives 4, where rounding halves away from
// zero would turn 2.5 into 3. Values off the tie go to the nearest integer on either side of zero.
TEST(PropPlacementTest, SnappingRoundsHalvesToEvenOrAddsTheOffset) {
  CustomPrefabInfo snap;
  snap.forceGridSnap = true;
  snap.gridOffset = {9, 9, 9};  // ignored while snapping
  struct Case {
    float in, out;
  };
  for (const Case& c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{-2.5f, -2}, Case{0.49f, 0}, Case{-0.51f, -1}}) {
    const Vector3 r = CustomPrefabSystem::Snap(snap, {c.in, c.in, c.in});
    EXPECT_EQ(r, Vector3(c.out, c.out, c.out)) << c.in;
  }
  CustomPrefabInfo offset;
  offset.gridOffset = {0.5f, 0, -0.25f};
  // Without snapping the offset is added per axis: 2.5 + 0.5 = 3, 1 + 0 = 1 and 1 - 0.25 = 0.75.
  EXPECT_EQ(CustomPrefabSystem::Snap(offset, {2.5f, 1, 1}), Vector3(3, 1, 0.75f));
}

// The number in a name is how many props stood before it, counted over all templates: the first
// lamp after two crates is _2, not _0. The crate's template has no collider, so its copies also
// show that placing supplies one.
TEST(PropPlacementTest, PlacedCopiesAreNamedByCountCollideAndTakeThePreviewsLight) {
  PropScene s;
  s.Ground(4);
  s.props->SetCurrentPrefab(0);
  s.app.Step();
  s.props->PlacePrefab();
  s.props->PlacePrefab();
  s.props->SetCurrentPrefab(1);
  engine::Light* previewLight = s.Preview()->GetComponentInChildren<engine::Light>(true);
  // 7 differs from the range of 3 that the template builds, so a placed lamp that took its light
  // from the template instead of the preview would fail below.
  previewLight->range = 7;
  previewLight->intensity = 0.3f;
  s.app.Step();
  s.props->PlacePrefab();
  const auto placed = s.props->GetAllPlacedPrefabs();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0]->name(), "木箱_0");
  EXPECT_EQ(placed[1]->name(), "木箱_1");
  EXPECT_EQ(placed[2]->name(), "路灯_2");
  for (GameObject* p : placed) {
    EXPECT_TRUE(p->isStatic);
    ASSERT_NE(p->GetComponentInChildren<engine::Collider>(true), nullptr);
    EXPECT_TRUE(p->GetComponentInChildren<engine::Collider>(true)->enabled());  // the preview's were off
  }
  const engine::Light* light = placed[2]->GetComponentInChildren<engine::Light>(true);
  EXPECT_FLOAT_EQ(light->range, 7);
  EXPECT_FLOAT_EQ(light->intensity, 0.3f);
}

// The preview's materials by the prop's own shader, as they stay while the preview shows: a kept
// material is the prop's own, shared with the library and every placed copy, so it must not be
// recoloured.
TEST(PropPlacementTest, PreviewMaterialsFollowTheOwnShader) {
  // One scene serves all the rows: each row replaces template 0 and selects it again, so the
  // preview is rebuilt from the new recipe.
  PropScene s;
  s.Ground(4);
  ASSERT_NE(s.props->previewMaterial(), nullptr);
  EXPECT_EQ(s.props->previewMaterial()->shader->name(), "Custom/LitVertexColor");
  EXPECT_EQ(s.props->previewMaterial()->effectiveQueue(), 3000);
  // Kept is the very same material object. OwnSeeThrough is a copy with the prop's shader and its
  // red unchanged, but half the alpha. Base has the shader of previewMaterial and the colour for a
  // valid placement.
  struct Case {
    const char* shader;
    enum { Kept, OwnSeeThrough, Base } becomes;
  };
  for (const Case c : {Case{"Particles/Alpha Blended", Case::Kept}, Case{"UI/Default", Case::Base},
                       Case{"Unlit/Color", Case::OwnSeeThrough}, Case{"Unlit/Texture", Case::OwnSeeThrough},
                       Case{"Custom/LitVertexColor", Case::Base}, Case{"Custom/VoxelLit", Case::Base}}) {
    SCOPED_TRACE(c.shader);
    auto own = std::make_shared<engine::Material>(engine::Shader::Find(c.shader));
    ASSERT_NE(own->shader, nullptr);
    own->SetColor({0.2f, 0.3f, 0.4f, 1});
    // The lambda holds a shared pointer, so every build hands out the same material object and the
    // comparisons with own below test identity, not looks.
    s.props->prefabLibrary->prefabs[0].prefab = [own](engine::Scene& sc, engine::Transform* parent) -> GameObject& {
      auto& go = sc.CreateObject("Thing", parent);
      go.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::CreateBox({1, 1, 1});
      go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(own);
      return go;
    };
    s.props->SetCurrentPrefab(0);
    s.app.Step();
    ASSERT_TRUE(s.Preview()->activeSelf()) << "shown on the ground ahead";
    const engine::MaterialPtr shown = s.Preview()->GetComponent<engine::MeshRenderer>()->sharedMaterials()[0];
    switch (c.becomes) {
      case Case::Kept:
        EXPECT_EQ(shown, own);
        // Catches tinting in place, where the pointer would still match although the shared colour
        // had changed.
        EXPECT_EQ(own->color(), (engine::Color{0.2f, 0.3f, 0.4f, 1})) << "the prop's own material keeps its colour";
        break;
      case Case::OwnSeeThrough:
        EXPECT_NE(shown, own);
        EXPECT_EQ(shown->shader, own->shader);
        EXPECT_FLOAT_EQ(shown->color().a, 0.5f);
        EXPECT_FLOAT_EQ(shown->color().r, 0.2f);
        EXPECT_EQ(shown->effectiveQueue(), 3000);
        break;
      case Case::Base:
        EXPECT_EQ(shown->shader, s.props->previewMaterial()->shader);
        EXPECT_EQ(shown->color(), s.props->validPlacementColor);
        EXPECT_EQ(shown->effectiveQueue(), 3000);
        break;
    }
  }
}

// Places and removes once with a source and once without. The clips are set in both rounds, so the
// missing source alone must silence the second, and both actions must still go through.
TEST(PropPlacementTest, PlacingAndRemovingAreHeard) {
  PropScene s;
  s.Ground(4);
  auto& speaker = s.app.scene().CreateObject("Speaker").AddComponent<engine::AudioSource>();
  auto clip = [](const char* name) {
    return engine::AudioClip::FromSamples(name, std::vector<int16_t>(2205, 0), 1, 22050);
  };
  for (bool wired : {true, false}) {
    SCOPED_TRACE(wired ? "clips and a source" : "no source");
    s.props->audioSource = wired ? engine::Ref<engine::AudioSource>(speaker) : engine::Ref<engine::AudioSource>();
    s.props->placeSound = clip("place");
    s.props->destroySound = clip("destroy");
    // Ends what an earlier round left playing, so the counts below start from zero.
    speaker.Stop();
    s.props->SetCurrentPrefab(1);
    s.app.Step();
    s.props->PlacePrefab();
    EXPECT_EQ(s.app.audio().CountPlaying("place"), wired ? 1 : 0);
    EXPECT_EQ(s.app.audio().CountPlaying("destroy"), 0);
    s.props->DestroyPrefab(*s.props->GetAllPlacedPrefabs().back());
    EXPECT_EQ(s.app.audio().CountPlaying("destroy"), wired ? 1 : 0);
  }
}

// The factor applies to the template's default scale {1, 2, 1} and gives {1.5, 3, 1.5}. The height
// grows from 2 to 3, and the preview rises by half of that gain, 0.5.
TEST(PropPlacementTest, ScalingMultipliesTheDefaultScaleAndRaisesThePreview) {
  PropScene s;
  s.Ground(4);
  s.props->SetCurrentPrefab(2);
  s.app.Step();
  const float before = s.Preview()->transform().position().y;
  s.props->SetPreviewScale(1.5f);
  ExpectNear(s.props->currentScale, {1.5f, 3, 1.5f});
  ExpectNear(s.Preview()->transform().localScale(), {1.5f, 3, 1.5f});
  EXPECT_NEAR(s.Preview()->transform().position().y - before, 0.5f, 1e-4f);
}

TEST(PropPlacementTest, AFrozenPreviewStaysWhileTheCameraTurns) {
  PropScene s;
  auto& freeze = s.app.scene().CreateObject("FreezeLabel").AddComponent<engine::Text>();
  s.props->fixedPreviewLabel = freeze;
  s.Ground(4);
  s.props->SetCurrentPrefab(0);
  s.app.Step();
  const Vector3 held = s.Preview()->transform().position();
  s.props->ToggleFixedPreview();
  // The label names what the next press will do, so it offers to unfreeze while the preview is
  // frozen.
  EXPECT_EQ(freeze.text(), "取消固定");
  // A preview that followed this turn would move to about x = 3.9 * tan(30°) = 2.25, still on the
  // ground, which reaches 5 to each side. That is why the last check can ask for a shift above 1.
  s.eye->transform().SetEulerAngles({0, 30, 0});
  s.app.Step(3);
  ExpectNear(s.Preview()->transform().position(), held, "frozen");
  s.props->PlacePrefab();
  ExpectNear(s.props->GetAllPlacedPrefabs()[0]->transform().position(), held, "placed where frozen");
  s.props->ToggleFixedPreview();
  EXPECT_EQ(freeze.text(), "固定预览");
  s.app.Step();
  EXPECT_GT(std::abs(s.Preview()->transform().position().x - held.x), 1.0f);  // follows again
}

TEST(PropPlacementTest, LeavingCreateModeClearsThePreviewAndTheHighlight) {
  PropScene s;
  s.Ground(3);
  GameObject& prop = s.Placed(6);
  auto* renderer = prop.GetComponentInChildren<engine::MeshRenderer>(true);
  // Taken before the first frame, because highlighting swaps the renderer's material.
  const engine::MaterialPtr own = renderer->sharedMaterial();
  s.props->SetCurrentPrefab(0);
  s.app.Step();
  ASSERT_EQ(s.props->highlightedPrefab(), &prop);
  EXPECT_NE(renderer->sharedMaterial(), own);
  // Disabling the component is how the test leaves create mode; preview, selection and highlight
  // must all be undone by it.
  s.props->SetEnabled(false);
  EXPECT_EQ(s.Preview(), nullptr);
  EXPECT_EQ(s.props->currentPrefabIndex, -1);
  EXPECT_EQ(s.props->highlightedPrefab(), nullptr);
  EXPECT_EQ(renderer->sharedMaterial(), own);  // its own material back, not a see-through copy
}

TEST(PropPlacementTest, APanelToggleAndAnInvalidIndex) {
  PropScene s;
  auto& label = s.app.scene().CreateObject("PanelLabel").AddComponent<engine::Text>();
  auto& panel = s.app.scene().CreateObject("Panel");
  s.props->positionAdjustLabel = label;
  s.props->positionAdjustPanel = panel;
  s.props->TogglePositionAdjustPanel();
  EXPECT_EQ(label.text(), "隐藏微调");
  EXPECT_TRUE(panel.activeSelf());
  s.props->TogglePositionAdjustPanel();
  EXPECT_EQ(label.text(), "显示微调");
  EXPECT_FALSE(panel.activeSelf());
  s.props->SetCurrentPrefab(0);
  // Valid indices end at 3; selecting past them drops the earlier choice instead of keeping it.
  s.props->SetCurrentPrefab(4);  // beyond the library
  EXPECT_EQ(s.Preview(), nullptr);
  EXPECT_EQ(s.props->currentPrefabIndex, -1);
}

// Press and hold, frames of 1/64 s, through pointer events on a nudge button.
TEST(PropPressAndHoldTest, AHeldButtonNudgesAtOnceThenRepeatsUntilLeft) {
  PropScene s;
  engine::UiSystem uiSystem;
  uiSystem.readInput = false;
  uiSystem.Install(s.app.engine());
  engine::UiDriver driver{&uiSystem.eventSystem()};
  auto& canvas = engine::UiFactory::CreateCanvas(s.app.scene(), "Canvas");
  auto& button = engine::UiFactory::CreateObject(canvas.transform(), "AddX");
  engine::UiFactory::Place(button, {0, 0}, {100, 60});
  button.AddComponent<engine::Image>();
  s.props->addXButton = button;
  // The fixture's own StartMap ran before addXButton was assigned, so the map is started again
  // with the button in place.
  s.props->StartMap();
  s.Ground(4);
  s.props->SetCurrentPrefab(0);
  s.app.Step();
  const engine::Vector2 at = engine::UiDriver::ScreenCenter(button);
  driver.Press(at);
  const double pressed = engine::Time::time();
  std::vector<double> nudges;
  float last = s.props->positionOffset.x;
  nudges.push_back(0);
  ASSERT_NEAR(last, 0.1f, 1e-5f);
  for (int frame = 0; frame < 64; ++frame) {
    s.app.Step();
    // A rise in the offset is the sign of a nudge, so at most one is recorded per frame; the
    // margin ignores float noise.
    if (s.props->positionOffset.x > last + 1e-5f) nudges.push_back(engine::Time::time() - pressed);
    last = s.props->positionOffset.x;
  }
  // Repeats can only fall on whole frames: the first comes after 32 of them (0.5 s), then one
  // every 7. That gives 39/64 = 0.609, 46/64 = 0.719 and so on up to 60/64 = 0.938; the next would
  // be frame 67, past the end of the loop.
  const double expected[] = {0, 0.5, 0.609, 0.719, 0.828, 0.938};
  ASSERT_EQ(nudges.size(), std::size(expected));
  for (size_t i = 0; i < nudges.size(); ++i) EXPECT_NEAR(nudges[i], expected[i], 0.001) << i;
  driver.MoveTo(at + engine::Vector2{300, 300});  // leaving the button ends the hold
  EXPECT_FALSE(s.props->IsLongPressActive());
  // 20 frames leave room for more repeats at the pace of one in 7, so an unchanged offset proves
  // that the hold has ended.
  s.app.Step(20);
  EXPECT_FLOAT_EQ(s.props->positionOffset.x, last);
}

// The setters keep the threshold at 0.1 or more, the interval at 0.05 or more and the step within
// 0.01 to 1; a step of 0.3 passes unchanged.
TEST(PropPressAndHoldTest, TheSettersClampAndTheSliderDoesNot) {
  PropScene s;
  auto& slider = s.app.scene().CreateObject("Step").AddComponent<SliderControl>();
  s.props->positionAdjustStepSlider = slider;
  s.props->StartMap();
  s.props->SetLongPressThreshold(0.05f);
  EXPECT_FLOAT_EQ(s.props->longPressThreshold, 0.1f);
  s.props->SetLongPressInterval(0.01f);
  EXPECT_FLOAT_EQ(s.props->longPressInterval, 0.05f);
  for (auto [in, out] : {std::pair{0.001f, 0.01f}, {5.0f, 1.0f}, {0.3f, 0.3f}}) {
    s.props->SetPositionAdjustStep(in);
    EXPECT_FLOAT_EQ(s.props->positionAdjustStep, out) << in;
  }
  s.props->OnPositionAdjustStepChanged(3);  // the slider's handler writes what it is given
  EXPECT_FLOAT_EQ(s.props->positionAdjustStep, 3);
}

// Both rows register the prop and differ only in which object holds the box, so a refusal comes
// from the collider's place in the hierarchy: a hit on a child does not count for its root.
TEST(PropRemoverTest, OnlyAPropsOwnColliderRemovesIt) {
  struct Case {
    const char* what;
    bool childCollider;
    bool removed;
  };
  for (const Case& c : {Case{"the root's collider", false, true}, Case{"a child's collider", true, false}}) {
    PropScene s;
    auto& remover = s.app.scene().CreateObject("CustomPrefabDestroyer").AddComponent<CustomPrefabDestroyer>();
    auto& prop = s.app.scene().CreateObject("Prop");
    prop.transform().SetPosition({0, 1, 4});
    auto& part = s.app.scene().CreateObject("Part", &prop.transform());
    (c.childCollider ? part : prop).AddComponent<engine::BoxCollider>();
    s.props->AddPlacedPrefab(prop);
    std::vector<std::string> log;
    // Declared after log and so destroyed before it, which matters because the callback holds log
    // by reference.
    engine::LogSubscription sub = engine::Log::Subscribe([&](const engine::LogEntry& l) { log.push_back(l.message); });
    s.app.Step(4);
    remover.TryDestroyPrefab({engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f, 0});
    EXPECT_EQ(s.props->GetAllPlacedPrefabs().size(), c.removed ? 0u : 1u) << c.what;
    EXPECT_EQ(std::count(log.begin(), log.end(), "点击的对象不是可销毁的预制体"), c.removed ? 0 : 1) << c.what;
  }
}
