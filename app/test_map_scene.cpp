/*
 * Builds a playable course in code, from lighting down to the weapons in hand. BuildTestMapScene
 * runs the helpers in a fixed order: light and input config first, then voxels, since without a
 * voxel world the rest is skipped, then box shapes, player, HUD, targets and weapons. The
 * PlayerRig returned by CreatePlayer ties the later steps together: the HUD links its health bar
 * to the rig's player and its touch controls to the rig's input, and the weapons are added to the
 * same rig. Distances are metres, and one voxel is one metre.
 */
#include "app/test_map_scene.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/player_weapons.h"
#include "app/range_targets.h"
#include "engine/core/dev_tools.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/physics_components.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_factory.h"
#include "player/fp_controller.h"
#include "player/mouse_cursor_manager.h"
#include "player/player.h"
#include "player/player_builder.h"
#include "ui/health_bar_manager.h"
#include "ui/input_config_manager.h"
#include "weapons/fp_weapon_controller.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_material_library.h"

namespace app {

using namespace engine;

namespace {

// Indices in assets/data/voxel_materials.json.
enum Palette { kGrass = 0, kStone = 2, kPlanks = 5, kBrick = 7, kConcrete = 8 };

constexpr int kFloorHalf = 16;         // the floor spans -16..16 on x and z; its edges drop off
constexpr float kFloorTop = 1.0f;      // the floor's cells are the layer y = 0
constexpr float kOverDepth = 12.0f;    // the "Over" volume's depth below the floor
// The centre of a floor cell on x and z, started 0.02 above the surface so that the player does
// not begin inside it.
const Vector3 kSpawn{0.5f, kFloorTop + 0.02f, -11.5f};
constexpr int kLaneWallZ = 12;
constexpr int kLaneTargets = 5;
// The row steps 2 m along x, so the five targets stand at x = -8.5, -6.5, -4.5, -2.5 and -0.5. The
// test finds its knife target by these numbers, so move both together.
const Vector3 kLaneFirstTarget{-8.5f, kFloorTop, 10};
// The weapons in hand, one per tab, as the loadout panel sets them.
constexpr const char* kLaneLoadout[FP_WeaponController::kTabCount] = {"HK-416", "M1911", "Grenade", "军用匕首"};

// Cells written straight into their chunks; the world is meshed once at the end.
void Fill(SimpleVoxelSystem& world, Vector3Int lo, Vector3Int hi, int material) {  // inclusive
  // Both corners are written, so lo equal to hi sets one cell, and a hi below lo on some axis sets
  // nothing.
  for (int x = lo.x; x <= hi.x; ++x)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int z = lo.z; z <= hi.z; ++z) {
        world.SetVoxelRaw({x, y, z}, material);
      }
}

// False means that no voxel world could be made, and nothing has been added to it then. Everything
// above the floor starts at cell y = 1, whose underside is the floor's top.
bool BuildVoxels(Scene& scene) {
  SimpleVoxelSystem* built = CreateAuthoredVoxelWorld(scene);
  if (!built) return false;
  SimpleVoxelSystem& world = *built;
  // The upper corner is 15, not 16, because cell 15 already covers 15..16.
  Fill(world, {-kFloorHalf, 0, -kFloorHalf}, {kFloorHalf - 1, 0, kFloorHalf - 1}, kGrass);
  Fill(world, {4, 1, -7}, {4, 1, -7}, kBrick);       // a 1 m block: jump onto it
  Fill(world, {-7, 1, -7}, {-6, 2, -6}, kStone);     // a 2 m block
  Fill(world, {9, 1, -3}, {9, 3, 3}, kConcrete);     // the wall to lean around
  Fill(world, {6, 1, -3}, {7, 1, -3}, kPlanks);      // a low cover in front of it
  // The firing lane's back walls at the far side, one of each material the bullets mark.
  Fill(world, {-10, 1, kLaneWallZ}, {-7, 3, kLaneWallZ}, kBrick);
  // Cells -6..-3 cover x from -6 to -2, so this stretch stands behind the targets at -4.5 and
  // -2.5.
  Fill(world, {-6, 1, kLaneWallZ}, {-3, 3, kLaneWallZ}, kStone);
  Fill(world, {-2, 1, kLaneWallZ}, {1, 3, kLaneWallZ}, kConcrete);
  // The raw writes above do not show until this call, so a new Fill has to go before it.
  world.RebuildAllChunks();
  return true;
}

// A solid box drawn with the lit vertex-colour shader.
GameObject& Solid(Scene& scene, const char* name, Vector3 center, Vector3 size, Color color, Vector3 euler = {0, 0, 0}) {
  // One material for all boxes, made on the first call and kept for later builds of the scene.
  // Changing it for one box would change them all; the colour therefore goes into the mesh.
  static MaterialPtr lit = std::make_shared<Material>(Shader::Find("Custom/LitVertexColor"));
  auto& go = scene.CreateObject(name);
  // The position is the box's centre, which is why callers add half the height to kFloorTop to
  // rest a box on the floor.
  go.transform().SetPosition(center);
  go.transform().SetRotation(Quat::Euler(euler.x, euler.y, euler.z));
  go.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox(size, color);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(lit);
  go.AddComponent<BoxCollider>().SetSize(size);
  return go;
}

// What 1 m voxels cannot make: 0.25 m stairs, a ramp and a tunnel 1.2 m high.
void BuildShapes(Scene& scene) {
  constexpr int kSteps = 4;
  constexpr float kRise = 0.25f, kTread = 0.5f;
  const Color stair{0.75f, 0.68f, 0.55f};
  for (int i = 0; i < kSteps; ++i) {
    // Each step is a full block from the floor up, and all four end at the same z1 = 5.5. The
    // heights are 0.25, 0.5, 0.75 and 1 m with fronts at z = 2, 2.5, 3 and 3.5, so the last one is
    // also a landing 2 m deep.
    const float h = kRise * (i + 1), z0 = 2 + kTread * i, z1 = 2 + kTread * kSteps + 1.5f;
    Solid(scene, "Stair", {-1.5f, kFloorTop + h / 2, (z0 + z1) / 2}, {3, h, z1 - z0}, stair);
  }
  const float rampAngle = 20, rampLength = 5;
  // With 20 degrees and 5 m the ramp climbs about 1.71 m over a run of about 4.70 m.
  const float rise = rampLength * std::sin(rampAngle * Mathf::Deg2Rad);
  const float run = rampLength * std::cos(rampAngle * Mathf::Deg2Rad);
  // The centre is lowered by half the 0.2 m thickness, so the upper face, not the middle, runs
  // from the floor to the height of RampTop. The negative pitch lifts the far (+z) end.
  Solid(scene, "Ramp", {-9.5f, kFloorTop + rise / 2 - 0.1f, 2 + run / 2}, {3, 0.2f, rampLength}, {0.55f, 0.6f, 0.7f},
        {-rampAngle, 0, 0});
  // Begins where the ramp's run ends and is as high as its rise; both follow from the angle and
  // length above.
  Solid(scene, "RampTop", {-9.5f, kFloorTop + rise / 2, 2 + run + 1}, {3, rise, 2}, {0.55f, 0.6f, 0.7f});

  const Color tunnel{0.45f, 0.42f, 0.4f};
  const float height = 1.2f, length = 6, inner = 2.4f, wall = 0.4f, roof = 0.4f, zc = 8.5f, xc = 4;
  Solid(scene, "TunnelWallL", {xc - inner / 2 - wall / 2, kFloorTop + (height + roof) / 2, zc},
        {wall, height + roof, length}, tunnel);
  Solid(scene, "TunnelWallR", {xc + inner / 2 + wall / 2, kFloorTop + (height + roof) / 2, zc},
        {wall, height + roof, length}, tunnel);
  // The walls reach up to the roof's top and the roof is 2.4 + 2 * 0.4 = 3.2 m wide, so it covers
  // them with no gap; the passage below stays 1.2 m high.
  Solid(scene, "TunnelRoof", {xc, kFloorTop + height + roof / 2, zc}, {inner + 2 * wall, roof, length}, tunnel);

  auto& over = scene.CreateObject("Over");
  over.SetTag("Over");
  over.transform().SetPosition({0, kFloorTop - kOverDepth, 0});
  // Centred at y = 1 - 12 = -11 and 4 m thick, the volume spans y -13 to -9. It is far wider than
  // the floor, so a player who drifts outward while falling still meets it. As a trigger it does
  // not stop the body.
  auto& volume = over.AddComponent<BoxCollider>();
  volume.SetSize({200, 4, 200});
  volume.SetIsTrigger(true);
}

// RenderSettings is shared state, so it is reset before anything is set; otherwise values from an
// earlier scene could remain.
void BuildLight(Scene& scene) {
  RenderSettings::Reset();
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::ExponentialSquared;
  RenderSettings::fogDensity = 0.01f;
  RenderSettings::fogColor = {0.7f, 0.8f, 0.92f};
  RenderSettings::ambientLight = {0.5f, 0.52f, 0.58f};
  auto sky = std::make_shared<Material>(Shader::Find("Skybox/Color"));
  // The horizon takes the fog's colour, so distant ground fades into the sky without an edge.
  sky->SetColor("_HorizonColor", RenderSettings::fogColor);
  RenderSettings::skybox = sky;
  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, 35, 0});
  sun.AddComponent<Light>().color = {1, 0.96f, 0.88f};
}

// A short soft thud; the steps alternate between two pitches of it.
std::vector<AudioClipPtr> FootstepClips() {
  constexpr int kRate = 22050, kLength = kRate / 12;
  std::vector<AudioClipPtr> clips;
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<int16_t> s(kLength);
    float low = 0;
    for (int i = 0; i < kLength; ++i) {
      // A simple low-pass filter over noise: each sample moves 12% of the way to a new random
      // value, or 8% for the second, duller variant. low never leaves -1..1, so the product below
      // stays within 9000 and fits an int16_t.
      low += (Random::Range(-1.0f, 1.0f) - low) * (variant ? 0.08f : 0.12f);
      // Falls from 1 to about e^-6 = 0.0025 at the end, so the clip does not stop with a click.
      const float fade = std::exp(-6.0f * i / kLength);
      s[i] = static_cast<int16_t>(low * fade * 9000);
    }
    clips.push_back(AudioClip::FromSamples("footstep" + std::to_string(variant), std::move(s), 1, kRate));
  }
  return clips;
}

// Development builds: a debug window that switches the input mode.
class InputModeWindow : public Component {
 public:
  static constexpr Vector2 kWindowPosition{20, 100};  // below the health bar
  void Start() override {
    if (!DevTools::Enabled()) return;
    window_ = DebugGui::AddWindow(
        "输入模式",
        [] {
          // Looked up on every draw instead of captured, so the window copes with a missing
          // manager.
          auto* cfg = InputConfigManager::Instance;
          if (!cfg) return;
          DebugGui::Text(Format("当前模式: {0}", InputConfigManager::ModeName(cfg->CurrentMode)));
          if (DebugGui::Button("键鼠")) Switch(*cfg, InputConfigManager::InputMode::MouseKeyboard);
          DebugGui::SameLine();
          if (DebugGui::Button("触屏")) Switch(*cfg, InputConfigManager::InputMode::Touch);
        },
        kWindowPosition);
  }

 private:
  // The cursor has to follow the mode. The mode is read back from cfg after setting it, so the
  // cursor matches what the manager really holds.
  static void Switch(InputConfigManager& cfg, InputConfigManager::InputMode mode) {
    cfg.SetInputMode(mode);
    if (cfg.IsMouseKeyboardMode()) MouseCursorManager::LockCursor();
    else MouseCursorManager::FreeCursor();
  }
  EventToken window_;
};

// The HUD: crosshair, health bar and the touch controls.
void BuildHud(Scene& scene, PlayerRig& rig) {
  auto& canvas = UiFactory::CreateCanvas(scene, "HUD");
  auto& cross = UiFactory::CreateImage(canvas.transform(), "Crosshair", {1, 1, 1, 0.8f});
  UiFactory::Place(cross.gameObject(), {0, 0}, {6, 6});
  cross.raycastTarget = false;

  auto& back = UiFactory::CreateImage(canvas.transform(), "HealthBack", {0, 0, 0, 0.45f});
  UiFactory::Place(back.gameObject(), {40, -40}, {420, 36}, {0, 1}, {0, 1});
  back.raycastTarget = false;
  // Both bars get the same rectangle: 412 x 28 inside 420 x 36 leaves a 4 unit border on every
  // side.
  auto bar = [&](const char* name, Color color) -> Image& {
    auto& img = UiFactory::CreateImage(back.transform(), name, color);
    UiFactory::Place(img.gameObject(), {4, 0}, {412, 28}, {0, 0.5f}, {0, 0.5f});
    img.type = Image::Type::Filled;
    img.fillMethod = Image::FillMethod::Horizontal;
    img.raycastTarget = false;
    return img;
  };
  auto& lagging = bar("HealthBarAnim", {0.9f, 0.9f, 0.9f, 0.6f});
  auto& health = bar("HealthBar", {0.35f, 0.85f, 0.4f, 1});
  auto& number = UiFactory::CreateText(back.transform(), "HealthText", "100", 24);
  UiFactory::Place(number.gameObject(), {0, 0}, {412, 28});
  number.raycastTarget = false;
  auto& manager = canvas.gameObject().AddComponent<HealthBarManager>();
  manager.healthBar = health;
  manager.healthBarAnim = lagging;
  manager.healthText = number;
  rig.player->healthBarManager = manager;

  // The touch controls are made in both input modes, since the mode can change while the scene
  // runs.
  CreateTouchControls(canvas.transform(), *rig.input);
}

}  // namespace

void BuildTestMapScene(Scene& scene) {
  BuildLight(scene);
  // A manager that already exists is kept. One must exist from here on, because the log line at
  // the end uses Instance unchecked.
  if (!InputConfigManager::Instance) scene.CreateObject("InputConfigManager").AddComponent<InputConfigManager>();
  if (!BuildVoxels(scene)) return;
  BuildShapes(scene);

  PlayerRig rig = CreatePlayer(scene, kSpawn);
  rig.camera->farClipPlane = 200;
  rig.controller->footstepClips = FootstepClips();
  BuildHud(scene, rig);
  BuildTargetRow(scene, kLaneFirstTarget, {2, 0, 0}, kLaneTargets);
  FP_WeaponController& weapons = AddPlayerWeapons(scene, rig);
  // The names go into the tabs before SetInitialWeapon, which brings up the first weapon from
  // them.
  for (int tab = 0; tab < FP_WeaponController::kTabCount; ++tab) weapons.weaponTabs[tab].weaponName = kLaneLoadout[tab];
  weapons.SetInitialWeapon();

  auto& tools = scene.CreateObject("TestMapTools");
  tools.AddComponent<CursorBinding>();
  tools.AddComponent<InputModeWindow>();
  Log::Info(Format("测试地图: 输入模式 {0}", InputConfigManager::ModeName(InputConfigManager::Instance->CurrentMode)));
}

}  // namespace app
