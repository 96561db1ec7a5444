/*
 * Adds the zombie waves to a match scene and wires purse, pools, spawn points, airdrop, support
 * soldiers and labels into one ZombieManagement. AddZombieWaves is the entry; it creates the
 * purse, the pools and the director on inactive objects, fills their fields and only then
 * activates them, so that their wake code finds everything set. The director reaches the airdrop,
 * the soldiers and the match through callbacks given to it here, and these test for a missing
 * target when they are called. The whole UI stays hidden until the match starts.
 */
#include "app/zombie_scene.h"

#include <algorithm>
#include <string>

#include "ai/soldier/ai.h"
#include "ai/zombies/zombie_management.h"
#include "ai/zombies/zombie_pool.h"
#include "ai/zombies/zombie_rewards.h"
#include "ai/zombies/zombie_templates.h"
#include "economy/store/store.h"
#include "engine/core/dev_tools.h"
#include "engine/core/format.h"
#include "engine/ui/debug_gui.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "engine/render/components.h"
#include "match/airdrop.h"
#include "match/camp_select.h"
#include "match/game.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/idamageable.h"

namespace app {

using namespace engine;

namespace {

constexpr int kChunkLayer = 12;
constexpr int kSpawnPoints = 8;
constexpr float kSpawnRing = 20;  // inside the 48 m field, outside its cover

// `at` is an offset from the anchor, where {0, 1} is the top left corner and {1, 1} the top right:
// {200, -40} at {0, 1} lies 200 to the right of the left edge and 40 below the top.
Text& HudLabel(Transform& parent, const char* name, std::string text, Vector2 at, Vector2 size, int fontSize,
               Vector2 anchor) {
  Text& t = UiFactory::CreateText(parent, name, std::move(text), fontSize);
  UiFactory::Place(t.gameObject(), at, size, anchor);
  return t;
}

// The pool is live when this returns, so any further setting has to be made before the activation
// at the end. Both difficulty configurations are stored; none is chosen here.
ZombiePool& AddPool(Scene& scene, const char* name, ZombieKind kind, int size, DifficultyConfig easy,
                    DifficultyConfig hard) {
  auto& go = scene.CreateObject(name);
  go.SetActive(false);  // its settings before it makes its copies
  auto& pool = go.AddComponent<ZombiePool>();
  pool.zombiePrefabComponent = ZombieTemplate(kind);
  pool.initialPoolSize = size;
  pool.easyConfig = easy;
  pool.hardConfig = hard;
  go.SetActive(true);
  return pool;
}

// The purse is the scene's: the zombies pay into it while it lives.
class ZombiePayments : public Component {
 public:
  // The hooks are global and look the store up at each payment, so they may be set before the
  // store exists; a payment made while there is none is dropped.
  void Awake() override {
    ZombieRewards::addCoin = [](int n) {
      if (store* s = store::instance) s->AddCoin(n);
    };
    ZombieRewards::addDiamond = [](int n) {
      if (store* s = store::instance) s->Add(n);
    };
  }
  // The hooks would otherwise outlive the scene, as they belong to no object in it.
  void OnDestroy() override { ZombieRewards::Clear(); }
};

// The developer's window (development builds): jump to a wave, as a restored run would start it,
// and call the support teammates.
class ZombieDebugWindow : public Component {
 public:
  void Start() override {
    if (!DevTools::Enabled()) return;
    window_ = DebugGui::AddWindow("尸潮调试", [this] { Draw(); }, {20, 380}, true);
  }

 private:
  void Draw() {
    ZombieManagement* director = ZombieManagement::Instance;
    if (!director) return;
    DebugGui::Text(Format("第 {0} 波  存活 {1}  剩余 {2}", director->currentWave, director->activeZombies,
                          director->remainingZombiesInWave));
    DebugGui::InputInt("波次", wave_);
    // Waves count from 1: an entry of 0 or -3 restores wave 1.
    if (DebugGui::Button("跳到此波")) director->RestoreWaveState(std::max(1, wave_), 0);
    // The store sells the call in a run; here it is called without paying.
    if (DebugGui::Button("呼叫支援")) director->StartSupport();
  }
  int wave_ = 5;
  EventToken window_;
};

}  // namespace

// Keeps a support teammate's death reaching the director for as long as the soldier lives.
struct SupportLink : Component {
  // Kept on the soldier's own object, so that the subscription ends together with it.
  EventToken death;
};

// Five soldiers beside the player for the call, the panel counting it down top right.
void AddSupport(Scene& scene, Transform& ui, ZombieManagement& director, IDamageable& player) {
  // The spawn point is set once from where the player stands now, offset along the world's axes,
  // and is no child of the player, so it does not move along.
  auto& point = scene.CreateObject("teammateSpawnPoint");
  point.transform().SetPosition(player.transform().position() + Vector3(2, 0, -2));
  director.teammateSpawnPoint = point;
  // Builds one soldier for the director. Place, name, death link and arrow are set before
  // SetActive(true), so that the soldier wakes complete. The scene is captured by reference, so
  // the callback must not be called after the scene is gone.
  director.makeTeammate = [&scene](const Vector3& at, const Quaternion& rot, std::function<void(MatchAI*)> onDeath) {
    GameObject& go = CreateSoldier(scene, nullptr);
    go.transform().SetPosition(at);
    go.transform().SetRotation(rot);
    go.SetName("SupportTeammate");
    AI* ai = go.GetComponent<AI>();
    // The cast gives both returns the type MatchAI*, which the lambda's deduced return type
    // requires.
    if (!ai) return static_cast<MatchAI*>(nullptr);
    go.AddComponent<SupportLink>().death = ai->OnAiDeath.Subscribe([onDeath](AI* dead) { onDeath(dead); });
    // Without a Game or its arrow prefab the soldier simply goes without an arrow.
    if (Game* g = Game::Instance; g && g->arrowPrefab) {
      ai->arrow = Instantiate(g->arrowPrefab, &go.transform());
      ai->arrow->transform().SetLocalPosition({0, 1.72f, 0});
    }
    go.SetActive(true);
    // Its wake joins the match driver's list; the director alone ticks it.
    if (Game* g = Game::Instance) g->RemoveAI(*ai);
    return static_cast<MatchAI*>(ai);
  };
  director.setTeammateDifficulty = [](MatchAI& ai, int level) {
    // The director knows only MatchAI; one that is not an AI is left alone, here and in
    // endTeammate.
    if (auto* soldier = dynamic_cast<AI*>(&ai)) soldier->SetDifficulty(level);
  };
  director.endTeammate = [](MatchAI& ai) {
    if (auto* soldier = dynamic_cast<AI*>(&ai)) soldier->Over();
  };
  Image& panel = UiFactory::CreatePanel(ui, "supportCountDownUI");
  UiFactory::Place(panel.gameObject(), {-150, -120}, {240, 90}, {1, 1});
  director.supportCountDownText =
      HudLabel(panel.transform(), "supportCountDownText", "60s", {0, 10}, {220, 50}, 36, {0.5f, 0.5f});
  Image& fill = UiFactory::CreateImage(panel.transform(), "supportCountDownFill", {0.35f, 0.8f, 0.4f, 1});
  UiFactory::Place(fill.gameObject(), {0, -30}, {220, 14}, {0.5f, 0.5f});
  fill.type = Image::Type::Filled;
  director.supportCountDownFill = fill;
  director.supportCountDownUI = panel.gameObject();
  panel.gameObject().SetActive(false);
}

// Returns the skip button's object. The player must already stand in place, as the support spawn
// point is taken from its position.
GameObject& AddZombieWaves(Scene& scene, Transform& hud, IDamageable& player) {
  LayerMask::SetLayerName(kChunkLayer, "map");
  auto& services = scene.CreateObject("ZombiePayments");
  services.AddComponent<ZombiePayments>();
  services.AddComponent<ZombieDebugWindow>();

  auto& purseObject = scene.CreateObject("store");
  // Inactive until coinText is set, so that the store does not wake without its label.
  purseObject.SetActive(false);
  auto& purse = purseObject.AddComponent<store>();
  auto& zombieUi = UiFactory::CreateObject(hud, "ZombieUi");
  RectTransform::Ensure(zombieUi).Stretch();
  purse.coinText = HudLabel(zombieUi.transform(), "coinText", "", {200, -40}, {380, 44}, 28, {0, 1});
  Button& end = UiFactory::CreateButton(zombieUi.transform(), "Over", "结束");
  UiFactory::Place(end.gameObject(), {90, -100}, {160, 60}, {0, 1});
  end.onClick.AddListener(purse, [&purse] { purse.Over(); });
  purseObject.SetActive(true);

  auto& directorObject = scene.CreateObject("ZombieManagement");
  directorObject.SetActive(false);
  auto& director = directorObject.AddComponent<ZombieManagement>();
  // In each pool the first configuration is the easy one and the second the hard one; the number
  // before them is the initial size.
  director.zombiePools = {AddPool(scene, "ZombiePool", ZombieKind::Ordinary, 20, {100, 10, 10}, {150, 10, 15})};
  director.eliteZombiePools = {AddPool(scene, "EliteZombiePool", ZombieKind::Elite, 8, {250, 20, 15}, {350, 20, 20})};
  director.bossZombiePools = {AddPool(scene, "BossZombiePool", ZombieKind::Boss, 1, {2000, 100, 30}, {3000, 100, 40})};
  for (int i = 0; i < kSpawnPoints; ++i) {
    // Eight points 45 degrees apart: i = 0 gives (0, 0, 20) and i = 2, at 90 degrees, gives (20,
    // 0, 0).
    const float yaw = 360.0f * static_cast<float>(i) / kSpawnPoints;
    const Vector3 at = Quat::Euler(0, yaw, 0) * Vector3(0, 0, kSpawnRing);
    auto& point = scene.CreateObject("ZombieSpawnPoint" + std::to_string(i));
    point.transform().SetPosition({at.x, 1.05f, at.z});
    director.spawnPoints.push_back(point);
  }
  // The list is seen from the zombies' side, so the player is the enemy in it.
  director.enemyList->push_back(player);
  // Holds a Ref and not the plain reference, so that a player who is gone yields nullopt instead
  // of a read from a dead object.
  director.waveStartSources.health = [self = Ref<IDamageable>(player)]() -> std::optional<float> {
    if (IDamageable* p = self.get()) return p->health;
    return std::nullopt;
  };
  auto& planeObject = scene.CreateObject("airdropPlane");
  CreateBox(scene, "Fuselage", &planeObject.transform(), {0, 0, 0}, {1.6f, 1.4f, 9}, {0.45f, 0.5f, 0.42f, 1});
  CreateBox(scene, "Wings", &planeObject.transform(), {0, 0.2f, 0.5f}, {14, 0.25f, 2}, {0.4f, 0.45f, 0.38f, 1});
  // Only the plane's model is hidden; the airdrop component sits on an object of its own that
  // stays active, so a flight can be started while the model is off.
  planeObject.SetActive(false);
  auto& drop = scene.CreateObject("airdrop").AddComponent<airdrop>();
  drop.plane = planeObject;
  // The path runs 120 units along x at a height of 28, passing the centre of the field at z = 6.
  drop.startPoint = {-60, 28, 6};
  drop.endPoint = {60, 28, 6};
  director.startAirdrop = [plane = Ref<airdrop>(drop)] {
    if (airdrop* a = plane.get()) a->StartFly();
  };
  // Without a Game the wave is not recorded.
  director.recordBestWave = [](int wave) {
    if (Game* g = Game::Instance) g->RecordBestWave(wave);
  };

  director.waveText = HudLabel(zombieUi.transform(), "waveText", "第 1 波", {0, -40}, {300, 56}, 40, {0.5f, 1});
  director.zombieCountText =
      HudLabel(zombieUi.transform(), "zombieCountText", "剩余 0", {0, -92}, {300, 44}, 30, {0.5f, 1});
  Image& countdown = UiFactory::CreatePanel(zombieUi.transform(), "countDownUI");
  UiFactory::Place(countdown.gameObject(), {0, -120}, {260, 120}, {0.5f, 1});
  director.countDownText = HudLabel(countdown.transform(), "countDownText", "10", {0, 0}, {240, 110}, 72, {0.5f, 0.5f});
  director.countDownUI = countdown.gameObject();
  countdown.gameObject().SetActive(false);
  Button& skip = UiFactory::CreateButton(zombieUi.transform(), "skipButton", "跳过");
  UiFactory::Place(skip.gameObject(), {0, -220}, {180, 64}, {0.5f, 1});
  skip.onClick.AddListener(director, [&director] { director.SkipCurrentWave(); });
  director.skipButton = skip.gameObject();
  // Must come before the activation below, because it fills the director's teammate callbacks and
  // the support panel.
  AddSupport(scene, zombieUi.transform(), director, player);
  directorObject.SetActive(true);

  // The handover happens only if campSelect exists by now, so the camp selection has to be built
  // before the waves.
  if (campSelect* camp = campSelect::Instance) camp->zombieUi = zombieUi;
  zombieUi.SetActive(false);  // shown when the match starts
  return skip.gameObject();
}

}  // namespace app
