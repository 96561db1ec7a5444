/*
 * Builds complete scenes in code: light, voxel field, start points, match driver, player, services
 * and HUD are created as game objects and their references are connected by hand. The four match
 * modes share one build sequence, while the built map and the soldier demo follow their own. The
 * Game object is created inactive, given its settings and callbacks, and activated only once the
 * start points exist. Other parts find each other through statics such as Game::Instance,
 * campSelect::Instance and UiControl::Instance, so the order of the build calls is part of how
 * they work. Behaviour that must wait for a finished scene sits in small components whose Start
 * runs later.
 */
#include "app/built_map_panels.h"
#include "app/built_map_props.h"
#include "app/match_scenes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/player_weapons.h"
#include "ai/soldier/advanced_nav_mesh_link_generator.h"
#include "app/zombie_scene.h"
#include "ai/soldier/ai.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "ai/soldier/nav_link_progress_ui.h"
#include "app/flying_camera.h"
#include "economy/coin_manager.h"
#include "economy/experience_manager.h"
#include "economy/wallets.h"
#include "engine/core/dev_tools.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/widgets.h"
#include "mapeditor/custom_prefab_destroyer.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "player/fp_controller.h"
#include "player/fp_input.h"
#include "player/mouse_cursor_manager.h"
#include "player/player.h"
#include "player/player_builder.h"
#include "ui/input_config_manager.h"
#include "ui/kill_feed_manager.h"
#include "ui/model_ui.h"
#include "ui/occupation_point_manager.h"
#include "ui/sound_bank.h"
#include "ui/ui_control.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/fp_weapon_controller.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_material_library.h"

namespace app {

using namespace engine;

namespace {

// The built-in map: a 48 x 48 field with cover, the sides' start lines at x = -18 and x = 18.
constexpr int kHalfField = 24;
constexpr float kStartLine = 18;
// Also the number of soldiers a side in the soldier demo and the number of blue points on a built
// map. The formulas that centre those rows subtract fixed amounts that fit five, so they must
// change together with this value.
constexpr int kPointsPerSide = 5;
constexpr int kGrass = 0, kDirt = 1, kStone = 2, kBrick = 7, kConcrete = 8;
constexpr Color kBlue{0.17f, 0.55f, 0.88f, 1}, kRed{1, 0.48f, 0.48f, 1};

// The developer's window (development builds): both sides, and a button that kills a fighter
// through its receiver, so that counters, feed and settlement can be seen before soldiers fight.
class MatchDebugWindow : public Component {
 public:
  void Start() override {
    if (!DevTools::Enabled()) return;
    window_ = DebugGui::AddWindow("对局调试", [this] { Draw(); }, {20, 200}, true);  // every row whole
  }

 private:
  // Everything is read from the running match at each draw, so the window keeps no state of its
  // own and draws nothing while no match exists.
  void Draw() {
    Game* game = Game::Instance;
    if (!game) return;
    const std::pair<const char*, DamageableListPtr> sides[] = {{"蓝队", game->blueList}, {"红队", game->redList}};
    for (const auto& [side, list] : sides) {
      DebugGui::Text(side);
      for (const auto& ref : *list) {
        IDamageable* d = ref.get();
        if (!d) continue;
        // The record can be missing for a listed fighter; its kills and deaths then show as 0.
        const GamePlayerData* rec = game->GetPlayerData(d);
        // The button first: a narrow window still shows it.
        if (DebugGui::Button("击杀##" + d->id)) Kill(*d);
        DebugGui::SameLine();
        DebugGui::Text(Format("{0}  生命 {1}  击杀 {2}  死亡 {3}", d->name(), d->health, rec ? rec->kills : 0,
                              rec ? rec->deaths : 0));
      }
      DebugGui::Separator();
    }
    // The button is drawn in every mode because its call stands first in the condition; the mode
    // is tested only after a click, so in the zombie mode a click does nothing.
    if (DebugGui::Button("打开结束游戏界面") && game->gameMode != Game::GameMode::Zombie) game->Settlement(true);
  }
  // The kill is credited to the player, as if the player had shot; a fighter the team rules keep
  // from the player dies uncredited.
  static void Kill(IDamageable& d) {
    Game* game = Game::Instance;
    IDamageable* player = game ? game->player.get() : nullptr;
    // Damage and death go to the root receiver, so the comparison with the player and the health
    // test below concern the whole fighter.
    IDamageable& target = d.Root();
    // The player is not made its own attacker: when the target is the player, or there is no
    // player, this step is skipped and the death below follows directly.
    if (player && player != &target)
      target.RootTakeDamage(0, nullptr, &player->transform(), player, &player->gameObject(), false, nullptr,
                            IDamageable::kDebugKillDamage, IDamageable::bodyPart::身体);
    // Health still above zero means the hit was refused or skipped. Without this test a fighter
    // that the hit had already killed would be told to die a second time.
    if (target.health > 0) target.Die();
  }
  // Kept for as long as the component lives, because the drawing callback captures this.
  EventToken window_;
};

// Connects the score feed to the player's match score, and hands the view from the overview
// camera to the player's once the player is placed.
class MatchWiring : public Component {
 public:
  Ref<GameObject> overviewCamera;

  // Each event is subscribed to only if its source already exists. BuildServices therefore adds
  // ExperienceManager before this component, and the scene builders activate Game before they call
  // BuildServices.
  void Start() override {
    if (auto* feed = ExperienceManager::Instance)
      scoreToken_ = feed->onScore.Subscribe([](int v) {
        // The player is looked up at each score and not captured, so a score that arrives while
        // there is no player is dropped.
        if (Player* p = Player::instance) p->AddScore2(v);
      });
    if (Game* game = Game::Instance)
      placedToken_ = game->onInitPlayer.Subscribe([this] {
        // This camera has the higher depth and would cover the player's view if it stayed on. The
        // same object is also the driver's sky camera, so it is only deactivated, not destroyed.
        if (auto* cam = overviewCamera.get()) cam->SetActive(false);
        if (auto* set = FP_WeaponController::instance) set->InitializeWeapons();
      });
  }

 private:
  EventToken scoreToken_, placedToken_;
};

// The player's weapon set; its tabs are filled when the match places the player, and the
// settlement counts its shots.
// The driver reads the player's score and rewards an assist through these.
void WirePlayerScore(Game& game) {
  // Reading uses the static score and so works without a living player, while adding needs an
  // instance and does nothing without one.
  game.matchScore = [] { return Player::score; };
  game.addPlayerScore = [](int score, bool head) {
    if (Player::instance) Player::instance->AddScore(score, head);
  };
}

void AddWeaponSet(Game& game, PlayerRig& rig) {
  AddPlayerWeapons(rig.body->scene(), rig);
  // The set is looked up when the shots are asked for; with no set the answer is an empty list, so
  // the caller needs no special case.
  game.weaponShots = [] {
    auto* set = FP_WeaponController::instance;
    return set ? set->CollectShots() : std::vector<Game::WeaponShots>{};
  };
}

void BuildLight(Scene& scene) {
  // These settings are static and outlast a scene, so they are reset first, or values from the
  // scene before could show through here.
  RenderSettings::Reset();
  RenderSettings::ambientLight = {0.5f, 0.52f, 0.56f};
  auto sky = std::make_shared<Material>(Shader::Find("Skybox/Color"));
  sky->SetColor("_HorizonColor", Color{0.7f, 0.8f, 0.92f, 1});
  sky->SetColor("_GroundColor", Color{0.4f, 0.45f, 0.4f, 1});
  RenderSettings::skybox = sky;
  auto& sun = scene.CreateObject("light");
  sun.transform().SetEulerAngles({50, -35, 0});
  sun.AddComponent<Light>().color = {1, 0.95f, 0.88f, 1};
}

// The voxel world's navigation mesh, for the built-in field and built maps alike.
// scene nullptr: the active one.
void BakeVoxelNavMesh(Scene* scene) {
  NavMeshBuildSettings settings;
  settings.voxelSize = settings.agentRadius / 2;  // the voxel world's spans need no finer cells
  // A failed bake is only logged: the scene still opens, but without a newly baked mesh.
  if (Status s = NavMeshBuilder::BuildNavMesh(settings, scene); !s) Log::Error("导航网格烘焙失败: " + s.error);
}

// `beforeBake` adds what the field's mesh must also cover.
void BuildMap(Scene& scene, const std::function<void(Scene&)>& beforeBake = {}) {
  // Without a voxel world there is nothing to build on, so the function ends here: beforeBake is
  // not called and no mesh is baked.
  SimpleVoxelSystem* built = CreateAuthoredVoxelWorld(scene);
  if (!built) return;
  SimpleVoxelSystem& world = *built;
  auto set = [&](int x, int y, int z, int m) { world.SetVoxelRaw({x, y, z}, m); };
  // One ground layer at y = 0, so its top lies at y = 1, which the heights of the points and of
  // the demo platform rely on. Both axes run from -24 to 23. Dirt falls on about one cell in 17: x
  // = 2, z = 12 gives 14 + 156 = 170, a multiple of 17, so it is dirt, while x = 1, z = 0 gives 7
  // and stays grass. A negative multiple also leaves remainder 0, so the pattern continues across
  // the origin.
  for (int x = -kHalfField; x < kHalfField; ++x)
    for (int z = -kHalfField; z < kHalfField; ++z) set(x, 0, z, (x * 7 + z * 13) % 17 == 0 ? kDirt : kGrass);
  // Cover between the lines: low walls and two pillars.
  for (int z : {-12, 12})
    for (int x = -4; x <= 4; ++x)
      for (int y = 1; y <= 2; ++y) set(x, y, z, kBrick);
  // Each pillar is one cell wide, four high and two deep, filling z = -1 and z = 0, so that it
  // straddles the field's middle line.
  for (int x : {-9, 9})
    for (int y = 1; y <= 4; ++y)
      for (int dz = 0; dz < 2; ++dz) set(x, y, dz - 1, kStone);
  // Seven single blocks at x = -12, from z = -9 to z = 9 in steps of 3.
  for (int z = -3; z <= 3; ++z) set(-kHalfField / 2, 1, z * 3, kConcrete);
  // The order matters from here on: the chunks are rebuilt from the finished voxels, marked
  // static, joined by whatever beforeBake adds, and only then baked. Geometry added after the bake
  // would be missing from the mesh.
  world.RebuildAllChunks();
  for (SimpleVoxelChunk* chunk : world.GetAllChunks()) chunk->gameObject().isStatic = true;  // they bake
  if (beforeBake) beforeBake(scene);
  BakeVoxelNavMesh(&scene);
}

// Deathmatch: everyone starts at the red points, so they ring the field, each facing its centre.
constexpr int kDeathmatchPoints = 12;
constexpr float kDeathmatchRing = 20;  // outside the cover, inside the field

void BuildPoints(Scene& scene, Game::GameMode mode) {
  if (mode == Game::GameMode::Dm) {
    for (int i = 0; i < kDeathmatchPoints; ++i) {
      // The same yaw places the point and turns it: the point lies 20 units behind the centre
      // along its own line of sight, so it looks inward. For i = 3 the yaw is 90, which puts it at
      // x = -20 facing +x.
      const float yaw = 360.0f * static_cast<float>(i) / kDeathmatchPoints;
      const Vector3 at = Quat::Euler(0, yaw, 0) * Vector3(0, 0, -kDeathmatchRing);
      auto& red = scene.CreateObject("RedPoint" + std::to_string(i));
      red.SetTag(Game::kRedPointTag);
      red.transform().SetPosition({at.x, 1.05f, at.z});
      red.transform().SetEulerAngles({0, yaw, 0});  // looking toward the centre
    }
  }
  for (int i = 0; i < kPointsPerSide; ++i) {
    // Centres the row on z = 0: i = 0 gives -6 and i = 4 gives 6.
    const float z = (static_cast<float>(i) - 2) * 3;
    auto& blue = scene.CreateObject("BluePoint" + std::to_string(i));
    blue.SetTag(Game::kBluePointTag);
    blue.transform().SetPosition({-kStartLine, 1.05f, z});
    blue.transform().SetEulerAngles({0, 90, 0});  // facing the other side
    // The deathmatch keeps the blue points but not the red line. Its ring above already supplies
    // the red points, and a line here would add five more and repeat their names.
    if (mode == Game::GameMode::Dm) continue;
    auto& red = scene.CreateObject("RedPoint" + std::to_string(i));
    red.SetTag(Game::kRedPointTag);
    red.transform().SetPosition({kStartLine, 1.05f, z});
    red.transform().SetEulerAngles({0, -90, 0});
  }
  for (int i = 0; i < 3; ++i) {
    // Three points a side at z = -10, 0 and 10, 12 units apart across the middle, nearer to the
    // centre than the start lines.
    const float z = (static_cast<float>(i) - 1) * 10;
    auto& b = scene.CreateObject("BlueNavPoint" + std::to_string(i));
    b.SetTag(Game::kBlueNavPointTag);
    b.transform().SetPosition({-6, 1.05f, z});
    auto& r = scene.CreateObject("RedNavPoint" + std::to_string(i));
    r.SetTag(Game::kRedNavPointTag);
    r.transform().SetPosition({6, 1.05f, z});
  }
}

void BuildCapturePoints(Scene& scene) {
  const float zs[] = {-14, 0, 14};
  for (int i = 0; i < 3; ++i) {
    auto& go = scene.CreateObject("CapturePoint" + std::to_string(i));
    go.transform().SetPosition({0, 1.02f, zs[i]});
    auto& point = go.AddComponent<CapturePoint>();
    auto& circle = scene.CreateObject("Circle", &go.transform());
    circle.transform().SetLocalPosition({0, 0.02f, 0});  // just above the floor
    // The disc takes its radius from the component, so the drawn circle follows the component's
    // own value and needs no second number here.
    circle.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateDisc(point.radius);
    auto& renderer = circle.AddComponent<MeshRenderer>();
    // Each point gets a material of its own, so one circle can change colour without changing the
    // others.
    auto mat = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    mat->blend = MaterialBlend::Alpha;  // the floor shows through the holder's colour
    mat->SetColor(point.baseColor);
    renderer.SetSharedMaterial(mat);
    point.circle = renderer;
  }
}

// The position is an offset from the anchor, which is given as a share of the parent: {0.5, 0.5}
// is its centre and {0.5, 1} the middle of its top edge, from where a negative y leads down into
// the parent.
Text& Label(Transform& parent, const char* name, std::string text, Vector2 at, Vector2 size, int fontSize = 30,
            Vector2 anchor = {0.5f, 0.5f}) {
  Text& t = UiFactory::CreateText(parent, name, std::move(text), fontSize);
  UiFactory::Place(t.gameObject(), at, size, anchor);
  return t;
}

// The image is of the filled kind, so a share is shown by its fill and the rectangle keeps its 360
// x 26 size.
Image& Bar(Transform& parent, const char* name, Color colour, Vector2 at, Vector2 anchor) {
  Image& bar = UiFactory::CreateImage(parent, name, colour);
  bar.type = Image::Type::Filled;
  bar.fillMethod = Image::FillMethod::Horizontal;
  UiFactory::Place(bar.gameObject(), at, {360, 26}, anchor);
  return bar;
}

// The panel hangs on the canvas and not on the HUD, so it can be shown while the HUD is hidden.
// Title, experience and gold start empty and are reached later through the references stored in
// ui.
void BuildSettlementPanel(UiControl& ui, Transform& canvas) {
  Image& panel = UiFactory::CreatePanel(canvas, "settlementPanel");
  UiFactory::Place(panel.gameObject(), {0, 0}, {760, 560});
  Transform& p = panel.transform();
  ui.settlementTitle = Label(p, "settlementTitle", "", {0, 200}, {600, 90}, 72);
  ui.settlementKillTitle = Label(p, "settlementKillTitle", "击杀", {-140, 90}, {220, 50});
  ui.settlementKill = Label(p, "settlementKill", "0", {140, 90}, {220, 50});
  ui.settlementScoreTitle = Label(p, "settlementScoreTitle", "得分", {-140, 30}, {220, 50});
  ui.settlementScore = Label(p, "settlementScore", "0", {140, 30}, {220, 50});
  ui.settlementExp = Label(p, "settlementExp", "", {0, -40}, {500, 50});
  ui.settlementGold = Label(p, "settlementGold", "", {0, -100}, {500, 50});
  Button& back = UiFactory::CreateButton(p, "ReturnLobby", "返回大厅");
  UiFactory::Place(back.gameObject(), {0, -200}, {300, 80});
  back.onClick.AddListener(ui, [&ui] { ui.ReturnLobby(); });
  ui.settlementPanel = panel.gameObject();
  panel.gameObject().SetActive(false);
}

// Builds the widgets of all modes whatever the current one is, and hides each group, so that
// ModelUi has every reference in every mode. Only the tip text is left active, as it starts empty.
ModelUi& BuildModeHud(Scene& scene, Transform& hud) {
  auto& go = scene.CreateObject("ModelUi");
  go.SetActive(false);  // its references first
  auto& model = go.AddComponent<ModelUi>();

  auto& cp = UiFactory::CreateObject(hud, "capturePointUi");
  UiFactory::Place(cp, {0, -60}, {900, 100}, {0.5f, 1});
  model.blueTicketImage = Bar(cp.transform(), "blueTicketImage", kBlue, {-200, 0}, {0.5f, 0.5f});
  model.redTicketImage = Bar(cp.transform(), "redTicketImage", kRed, {200, 0}, {0.5f, 0.5f});
  model.blueTitleText = Label(cp.transform(), "blueTitleText", "蓝", {-420, 0}, {60, 40});
  model.redTitleText = Label(cp.transform(), "redTitleText", "红", {420, 0}, {60, 40});
  model.blueTicketNumText = Label(cp.transform(), "blueTicketNumText", "0", {-200, 36}, {120, 36}, 26);
  model.redTicketNumText = Label(cp.transform(), "redTicketNumText", "0", {200, 36}, {120, 36}, 26);
  model.capturePointUi = cp;
  cp.SetActive(false);
  model.capturePointTipText = Label(hud, "capturePointTipText", "", {0, 260}, {900, 50});

  auto& list = UiFactory::CreateObject(hud, "OccupationPointList");
  UiFactory::Place(list, {140, -200}, {240, 200}, {0, 1});
  auto& content = UiFactory::CreateObject(list.transform(), "Content");
  UiFactory::Place(content, {0, 0}, {240, 200});
  content.AddComponent<VerticalLayoutGroup>().spacing = 6;
  auto& points = list.AddComponent<OccupationPointManager>();
  points.contentParent = content;
  model.occupationPointManager = points;
  model.occupationPointList = list;
  list.SetActive(false);

  auto& dm = UiFactory::CreateObject(hud, "DMUI");
  UiFactory::Place(dm, {0, -70}, {700, 110}, {0.5f, 1});
  Label(dm.transform(), "killTitle", "击杀", {-250, 25}, {140, 40}, 26);
  model.killCountText1 = Label(dm.transform(), "killCountText1", "0", {-250, -18}, {140, 50}, 40);
  Label(dm.transform(), "rankTitle", "排名", {-80, 25}, {140, 40}, 26);
  model.rankText1 = Label(dm.transform(), "rankText1", "#1", {-80, -18}, {140, 50}, 40);
  Label(dm.transform(), "leaderTitle", "第一名击杀", {90, 25}, {180, 40}, 26);
  model.killCountText2 = Label(dm.transform(), "killCountText2", "0", {90, -18}, {140, 50}, 40);
  model.killTargetText = Label(dm.transform(), "killTargetText", "3:00", {260, -5}, {160, 60}, 44);
  model.DMUI = dm;
  dm.SetActive(false);

  // The sky view's button after a death in the capture-point mode.
  Button& revive = UiFactory::CreateButton(hud, "RandomResurrection", "随机复活");
  UiFactory::Place(revive.gameObject(), {0, 140}, {320, 90}, {0.5f, 0});
  revive.onClick.AddListener(model, [&model] { model.RandomResurrection(); });
  model.resurrectionButton = revive.gameObject();
  // The driver is looked up when the callback runs, so a call while no match exists does nothing.
  model.randomResurrection = [] {
    if (Game* game = Game::Instance) game->RandomResurrection();
  };
  revive.gameObject().SetActive(false);
  // Activated only now, so code that runs when the component wakes finds all the references set
  // above.
  go.SetActive(true);
  return model;
}

void BuildTeamBars(UiControl& ui, Transform& hud) {
  auto& bars = UiFactory::CreateObject(hud, "TdUi");
  UiFactory::Place(bars, {0, -50}, {900, 80}, {0.5f, 1});
  ui.blueImage = Bar(bars.transform(), "blueImage", kBlue, {-200, 0}, {0.5f, 0.5f});
  ui.redImage = Bar(bars.transform(), "redImage", kRed, {200, 0}, {0.5f, 0.5f});
  ui.blueText = Label(bars.transform(), "blueText", "", {-420, 0}, {80, 40});
  ui.redText = Label(bars.transform(), "redText", "", {420, 0}, {80, 40});
  bars.SetActive(false);
  // The bars are hidden and handed to the team selection. This needs campSelect to exist already,
  // which is why BuildHud calls BuildStartPanel first; otherwise the bars would not be registered
  // with it.
  if (campSelect* camp = campSelect::Instance) camp->tdUis.push_back(bars);
}

GameObject& BuildStartPanel(Scene& scene, Transform& canvas, Game::GameMode mode) {
  auto& go = scene.CreateObject("campSelect");
  auto& camp = go.AddComponent<campSelect>();
  Image& panel = UiFactory::CreatePanel(canvas, "StartPanel");
  UiFactory::Place(panel.gameObject(), {0, 0}, {700, 360});
  camp.panel = panel.gameObject();
  // Indexed by the numeric value of the mode, so the order must follow the enum. The empty entry
  // keeps index 4 in its place, and a value outside 0 to 4 gets an empty title.
  const char* titles[] = {"团队竞技", "个人竞技", "僵尸模式", "", "占领模式"};
  const int m = static_cast<int>(mode);
  Label(panel.transform(), "Title", m >= 0 && m < 5 ? titles[m] : "", {0, 110}, {600, 80}, 56);
  // These modes have no sides to choose, so the panel gets a hint in place of the team buttons;
  // the AutoStart component starts them instead.
  if (mode == Game::GameMode::Dm || mode == Game::GameMode::Zombie) {
    Label(panel.transform(), "Hint", "准备战斗", {0, -40}, {600, 60});
    return panel.gameObject();
  }
  Button& blue = UiFactory::CreateButton(panel.transform(), "BlueTeam", "蓝队");
  UiFactory::Place(blue.gameObject(), {-150, -60}, {240, 90});
  blue.onClick.AddListener(camp, [&camp] { camp.SelectBlue(); });
  Button& red = UiFactory::CreateButton(panel.transform(), "RedTeam", "红队");
  UiFactory::Place(red.gameObject(), {150, -60}, {240, 90});
  red.onClick.AddListener(camp, [&camp] { camp.SelectRed(); });
  return panel.gameObject();
}

// Starts the deathmatch at once: it has no sides to choose.
class AutoStart : public Component {
 public:
  // Used for the zombie mode too. Neither mode has a button on its start panel, so without this
  // the player could not leave that panel.
  void Start() override {
    if (campSelect* camp = campSelect::Instance) camp->StartGame();
  }
};

// The panels that need the pointer: the cursor is free while one shows.
using PointerPanels = std::vector<Ref<GameObject>>;

// The mode affects only the start panel here; the rest of the HUD is the same for all modes. The
// result lists the panels during which the pointer must be free, and the caller may add more
// before it binds the cursor.
PointerPanels BuildHud(Scene& scene, Game::GameMode mode, FP_Input& input) {
  Canvas& canvas = UiFactory::CreateCanvas(scene, "Canvas");
  Transform& root = canvas.transform();
  GameObject& startPanel = BuildStartPanel(scene, root, mode);
  auto& uiObject = scene.CreateObject("UiControl");
  auto& ui = uiObject.AddComponent<UiControl>();
  auto& hud = UiFactory::CreateObject(root, "HUD");
  RectTransform::Ensure(hud).Stretch();  // its widgets keep to the screen's edges at every size
  ui.hud = hud;
  ui.canvasGroup = hud.AddComponent<CanvasGroup>();
  CreateTouchControls(hud.transform(), input);  // first: every other HUD widget lies over it
  BuildTeamBars(ui, hud.transform());
  ModelUi& model = BuildModeHud(scene, hud.transform());
  auto& feedObject = UiFactory::CreateObject(hud.transform(), "KillFeed");
  UiFactory::Place(feedObject, {-260, -220}, {480, 240}, {1, 1});
  feedObject.AddComponent<VerticalLayoutGroup>().spacing = 4;
  auto& feed = feedObject.AddComponent<KillFeedManager>();
  feed.killFeedContainer = feedObject;
  // Hidden once its children are in place. The start panel, the settlement and the capture icons
  // are children of the canvas, so this does not hide them.
  hud.SetActive(false);
  BuildSettlementPanel(ui, root);
  auto& icons = UiFactory::CreateObject(root, "CapturePointIcons");
  icons.AddComponent<CapturePointUIManager>().iconParent = icons;
  return {startPanel, ui.settlementPanel, model.resurrectionButton};
}

// The stored input mode ("输入模式"), before the player's input reads it.
void BuildInputMode(Scene& scene) {
  // A manager that already exists is kept, so building another scene does not add a second one.
  if (!InputConfigManager::Instance) scene.CreateObject("InputConfigManager").AddComponent<InputConfigManager>();
}

// The desktop cursor binding of a match scene.
void BuildInput(Scene& scene, PointerPanels panels) {
  // Takes the finished list by move, so it has to be called after the last panel has been added.
  scene.CreateObject("MatchCursor").AddComponent<CursorBinding>().pointerPanels = std::move(panels);
}

void BuildServices(Scene& scene, Game& game) {
  auto& services = scene.CreateObject("MatchServices");
  services.AddComponent<ExperienceManager>();
  // Wallets made here (no menu before this match) stay for the whole run: on an object of their
  // own, or the match's services would be kept with them.
  if (!CoinManager::Instance || !DiamondManager::Instance) {
    auto& wallets = scene.CreateObject("Wallets");
    // Each wallet is tested by itself: if only one exists already, just the other is created.
    if (!CoinManager::Instance) wallets.AddComponent<CoinManager>();
    if (!DiamondManager::Instance) wallets.AddComponent<DiamondManager>();
  }
  services.AddComponent<GameVoice>();
  // The match seen from above: before the player is placed, and as the sky view after a death
  // (drawn after the player's own camera, which stays on).
  auto& overview = scene.CreateObject("OverviewCamera");
  Camera& camera = overview.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.depth = 1;
  // Worked out against the ground's top at y = 1: from 25 units above it, a pitch of 32 degrees
  // meets the ground 25 / tan 32, about 40 units ahead, which is z = 0.
  overview.transform().SetPosition({0, 26, -40});  // the field's centre in the middle, the horizon at the top
  overview.transform().SetEulerAngles({32, 0, 0});
  // Assigned when the driver is already awake, so Game can count on this camera during the match
  // but not while it wakes.
  game.skyCamera = overview;
  services.AddComponent<MatchWiring>().overviewCamera = overview;
  services.AddComponent<MatchDebugWindow>();
}

// The built map's start: the four components enabled, then each one's start, in this order.
class BuiltMapStart : public Component {
 public:
  Ref<SimpleVoxelSystem> world;
  Ref<SimpleVoxelUI> editor;
  Ref<CustomPrefabSystem> props;
  Ref<CustomPrefabDestroyer> destroyer;

  void Start() override {
    // All or nothing: if one reference is missing, none of the four is activated or started.
    if (!world || !editor || !props || !destroyer) return;
    Log::Info("启用体素世界与编辑器组件");
    // All four are activated before the first start call, so each is awake when another one's
    // start reaches for it.
    for (Component* c : {static_cast<Component*>(world.get()), static_cast<Component*>(editor.get()),
                         static_cast<Component*>(props.get()), static_cast<Component*>(destroyer.get())})
      c->gameObject().SetActive(true);
    Log::Info("SimpleVoxelSystem.StartMap");
    world->StartMap();
    props->StartMap();
    destroyer->StartMap();
    // The editor's interface comes last, once the world, the props and the destroyer beneath it
    // have started.
    editor->StartUi();
  }
};

void BuildMatchScene(Scene& scene, Game::GameMode mode) {
  BuildLight(scene);
  BuildInputMode(scene);
  BuildMap(scene);
  BuildPoints(scene, mode);  // before the driver: it collects them when it wakes
  if (mode == Game::GameMode::CapturePoint) BuildCapturePoints(scene);
  auto& gameObject = scene.CreateObject("Game");
  // An active object would wake the driver as soon as the component is added, before its mode,
  // soldier factory and callbacks are set.
  gameObject.SetActive(false);
  auto& game = gameObject.AddComponent<Game>();
  game.gameMode = mode;
  game.aiPrefab = CreateSoldier;
  SetSoldierWeaponTemplates(game);
  SetSoldierEffects(game);
  game.capturePointNames = {"A点", "B点", "C点"};
  WirePlayerScore(game);
  gameObject.SetActive(true);
  // The scores are static and would otherwise carry over from the match before.
  Player::ClearScores();
  // Placed on the middle of the blue start line, facing +x toward the red side.
  PlayerRig rig = CreatePlayer(scene, {-kStartLine, 1.05f, 0}, 90);
  AddWeaponSet(game, rig);
  // Handed over after the driver woke, so Game must not expect a player while waking. The soldier
  // demo sets none at all.
  game.playerObject = *rig.body;
  rig.body->SetActive(false);  // placed and activated when the match opens
  BuildServices(scene, game);
  PointerPanels panels = BuildHud(scene, mode, *rig.input);
  // The waves need the HUD as a parent, so this comes after BuildHud and is skipped if there is no
  // HUD. Their panel joins the pointer panels, which must happen before BuildInput takes the list.
  if (mode == Game::GameMode::Zombie && UiControl::Instance && UiControl::Instance->hud.get())
    panels.push_back(AddZombieWaves(scene, UiControl::Instance->hud->transform(), *rig.damageable));
  BuildInput(scene, std::move(panels));
  if (mode == Game::GameMode::Dm || mode == Game::GameMode::Zombie)
    scene.CreateObject("AutoStart").AddComponent<AutoStart>();
  Log::Info(Format("对局场景: 模式 {0}", GameModeName(mode)));
}

}  // namespace

namespace {

// Components added to such an object do not wake yet, which leaves time to connect them to each
// other; BuiltMapStart activates them later.
GameObject& InactiveObject(Scene& scene, const char* name) {
  GameObject& go = scene.CreateObject(name);
  go.SetActive(false);
  return go;
}

void BuildBuiltMap(Scene& scene) {
  BuildLight(scene);
  BuildInputMode(scene);
  // Five points at x = -4 to 4 in steps of 2, at height 2.
  for (int i = 0; i < kPointsPerSide; ++i) {  // the start points of a map that places none
    auto& p = scene.CreateObject("BluePoint" + std::to_string(i));
    p.SetTag(Game::kBluePointTag);
    p.transform().SetPosition({static_cast<float>(i) * 2 - 4, 2, 0});
  }
  auto& gameObject = InactiveObject(scene, "Game");
  auto& game = gameObject.AddComponent<Game>();
  game.mc = true;
  game.aiPrefab = CreateSoldier;
  SetSoldierWeaponTemplates(game);
  SetSoldierEffects(game);
  game.capturePointNames = {"A点", "B点", "C点"};
  WirePlayerScore(game);
  // Nothing is baked while this scene is built, as its map is not there yet. The driver gets the
  // bake as a callback, and the null scene makes it use whichever scene is active at that time.
  game.bakeNavMesh = [] { BakeVoxelNavMesh(nullptr); };
  auto& links = scene.CreateObject("AdvancedNavMeshLinkGenerator").AddComponent<AdvancedNavMeshLinkGenerator>();
  game.advancedNavMeshLinkGenerator = links;
  gameObject.SetActive(true);
  Player::ClearScores();
  PlayerRig rig = CreatePlayer(scene, {0, 2, 0}, 0);
  AddWeaponSet(game, rig);
  rig.controller->enableObserverMode = true;  // the editor's flight
  game.playerObject = *rig.body;
  rig.body->SetActive(false);
  BuildServices(scene, game);
  // Looks up by name the camera that BuildServices has just made, so the name must be the same in
  // both places.
  if (GameObject* overview = scene.FindObject("OverviewCamera")) overview->SetTag("MainCamera");  // the world's view
  // The mode passed here only decides the start panel: the team title with both side buttons.
  BuildInput(scene, BuildHud(scene, Game::GameMode::Td, *rig.input));

  auto library = voxel::LoadVoxelMaterialLibrary();
  auto& world = InactiveObject(scene, "SimpleVoxelSystem").AddComponent<SimpleVoxelSystem>();
  // If the library cannot be read, the error is logged and the scene is still built, with the
  // world keeping the library it was created with.
  if (library) world.materialLibrary = *library;
  else Log::Error("体素材质库读取失败: " + library.error());
  auto& props = InactiveObject(scene, "CustomPrefabSystem").AddComponent<CustomPrefabSystem>();
  props.prefabLibrary = CreateBuiltMapPropLibrary();
  auto& destroyer = InactiveObject(scene, "CustomPrefabDestroyer").AddComponent<CustomPrefabDestroyer>();
  auto& editorObject = InactiveObject(scene, "SimpleVoxelUI");
  auto& editor = editorObject.AddComponent<SimpleVoxelUI>();
  editor.customPrefabSystem = props;
  editor.weaponHolder = *rig.weaponAim;
  // Create mode hides the match's display, which a play leaves shown.
  if (GameObject* hud = UiControl::Instance ? UiControl::Instance->hud.get() : nullptr) editor.uis.emplace_back(*hud);
  BuildEditorPanels(scene, {editor, world, props, destroyer});
  ConnectEditorFlight(editor);
  // Holds a Ref and not a plain reference, so a save asked for after the world is gone returns a
  // failed status and does not touch a dead object.
  editor.saveVoxelMap = [w = Ref<SimpleVoxelSystem>(world)](const std::string& name) {
    return w ? w->SaveMap(name) : Status::Fail("体素世界不存在");
  };
  editor.clearScores = [] { Player::ClearScores(); };
  world.voxelUI = editor;
  world.customPrefabSystem = props;
  world.isTouchInput = [] { return FP_Input::UseMobileInputStatic; };
  // True only in mouse and keyboard mode with the pointer locked; a lock state left over in touch
  // mode does not count.
  world.isCursorHeld = [] {
    return MouseCursorManager::MouseKeyboardMode() && Cursor::lockState() == CursorLockMode::Locked;
  };
  // This hook is static and can outlast the scene. The captured Ref then turns empty and the
  // answer is false, so the keys go to the player again.
  FP_Input::editorTakesKeys = [ui = Ref<SimpleVoxelUI>(editor)] { return ui && ui->isCreateMode; };
  // Sits on an active object, unlike the four it starts, or its Start would not run. Its
  // references are set below, before that Start.
  auto& start = scene.CreateObject("BuiltMapStart").AddComponent<BuiltMapStart>();
  start.world = world;
  start.editor = editor;
  start.props = props;
  start.destroyer = destroyer;
}

}  // namespace

namespace {

// P pauses and resumes the match, and with it every soldier.
class PauseKey : public Component {
 public:
  void Update() override {
    Game* game = Game::Instance;
    if (!game || !Input::GetKeyDown(KeyCode::P)) return;
    if (Game::Stop) game->Resume();
    else game->Pause();
  }
};

// L runs the drop link generator (its panel shows the progress).
class LinkKey : public Component {
 public:
  Ref<AdvancedNavMeshLinkGenerator> generator;
  void Update() override {
    if (auto* g = generator.get(); g && Input::GetKeyDown(KeyCode::L)) g->GenerateAndBake();
  }
};

// A platform 1.5 m above the ground behind the northern wall, stairs up its east side.
void BuildPlatform(Scene& scene) {
  // The ground's top is at y = 1, so the platform's centre is at 1.75 and its top at 2.5.
  constexpr float kGround = 1, kHeight = 1.5f;
  const auto block = [&scene](const char* name, const Vector3& center, const Vector3& size, const Color& c) {
    GameObject& go = CreateBox(scene, name, nullptr, center, size, c);
    go.AddComponent<BoxCollider>().SetSize(size);
    // Static objects take part in the bake, which is why BuildMap calls this function before
    // baking.
    go.isStatic = true;
  };
  block("Platform", {0, kGround + kHeight / 2, 19}, {6, kHeight, 5}, {0.55f, 0.5f, 0.45f, 1});
  for (int k = 1; k <= 4; ++k) {
    // Each step is a full block from the ground up, 0.3 higher and 0.5 nearer to the platform than
    // the one before. Step 1 is 0.3 high at x = 4.75; step 4 is 1.2 high at x = 3.25 and touches
    // the platform's edge at x = 3, leaving a last rise of 0.3 to its 1.5.
    const float top = 0.3f * static_cast<float>(k);
    block("Stair", {3.25f + 0.5f * static_cast<float>(4 - k), kGround + top / 2, 19}, {0.5f, top, 2},
          {0.6f, 0.58f, 0.52f, 1});
  }
}

AdvancedNavMeshLinkGenerator& BuildLinkGenerator(Scene& scene) {
  auto& go = scene.CreateObject("AdvancedNavMeshLinkGenerator");
  auto& generator = go.AddComponent<AdvancedNavMeshLinkGenerator>();
  // Supplies an empty object for each link. It is parented without keeping its world position, so
  // its place is relative to the parent.
  generator.linkPrefab = [](Scene& s, Transform* parent) -> GameObject& {
    GameObject& link = s.CreateObject("NavLink");
    link.transform().SetParent(parent, false);
    return link;
  };
  // Lets the generator bake the mesh again with the same settings as the field's first bake.
  generator.navMeshSurface = [] { BakeVoxelNavMesh(nullptr); };
  // The mesh keeps the agent's radius back from a rim: the probe starts beyond that.
  generator.edgeDetectionRadius = NavMeshBuildSettings{}.agentRadius + 0.2f;
  Canvas& canvas = UiFactory::CreateCanvas(scene, "LinkCanvas", 5);
  NavLinkProgressUI& panel = CreateNavLinkProgressPanel(canvas.transform());
  panel.linkGenerator = generator;
  // The key is added only to this generator; the one on a built map has no LinkKey.
  go.AddComponent<LinkKey>().generator = generator;
  return generator;
}

// Opens the match on the first frame: five a side, no player.
class OpenSoldiers : public Component {
 public:
  // Waits for Start, so the match opens on a complete scene and not in the middle of building it.
  void Start() override {
    if (Game* game = Game::Instance) game->Open(kPointsPerSide, kPointsPerSide);
  }
};

}  // namespace

// Builds a match between soldiers only: there is no player, HUD, start panel or services, so the
// view comes from a free camera and the match is opened by OpenSoldiers instead of a team choice.
void BuildSoldierDemoScene(Scene& scene) {
  BuildLight(scene);
  BuildMap(scene, BuildPlatform);
  BuildPoints(scene, Game::GameMode::Td);
  auto& gameObject = scene.CreateObject("Game");
  gameObject.SetActive(false);
  auto& game = gameObject.AddComponent<Game>();
  game.gameMode = Game::GameMode::Td;
  game.aiPrefab = CreateSoldier;
  SetSoldierWeaponTemplates(game);
  SetSoldierEffects(game);
  // Connected while the driver is still inactive, so the generator is already there when Game
  // wakes.
  game.advancedNavMeshLinkGenerator = BuildLinkGenerator(scene);
  gameObject.SetActive(true);
  gameObject.AddComponent<PauseKey>();
  gameObject.AddComponent<OpenSoldiers>();
  auto& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.fieldOfView = 60;
  auto& fly = cameraObject.AddComponent<FlyingCamera>();
  fly.pitch = 40;
  // At a yaw of 0 this looks near the field's centre: from 25 units above the ground, a pitch of
  // 40 degrees meets it about 29.8 units ahead, close to z = 0.
  cameraObject.transform().SetPosition({0, 26, -30});
  // Takes the angles from the camera component, so the first view and the angles it steers from
  // agree and the view does not jump.
  cameraObject.transform().SetRotation(Quat::Euler(fly.pitch, fly.yaw, 0));
  Log::Info("士兵演示场景: 红蓝各5名士兵, P 暂停/继续, L 生成导航链接");
}

void BuildTeamDeathmatchScene(Scene& scene) { BuildMatchScene(scene, Game::GameMode::Td); }
void BuildDeathmatchScene(Scene& scene) { BuildMatchScene(scene, Game::GameMode::Dm); }
void BuildCapturePointScene(Scene& scene) { BuildMatchScene(scene, Game::GameMode::CapturePoint); }
void BuildZombieScene(Scene& scene) { BuildMatchScene(scene, Game::GameMode::Zombie); }
void BuildBuiltMapScene(Scene& scene) { BuildBuiltMap(scene); }

// The field with its baked mesh alone, without light, start points or a match driver.
void BuildMatchField(Scene& scene) { BuildMap(scene); }

}  // namespace app
