/*
 * Drives one match from set-up to settlement. GameInit clears what an earlier match left, Open
 * places the player and fills the team lists with soldiers, and Update then advances the clocks,
 * applies the mode's rules and gives a slice of the soldiers their turn each frame. Lost respawns,
 * capture tickets and the deathmatch clock all end in Settlement, which slows time for a moment
 * before it pays the rewards and shows the panel. Two flags gate this road: `open_` lets the match
 * run and refuses a second Open, and `ending_` keeps it from being settled twice.
 */
#include "match/game.h"

#include <algorithm>
#include <cmath>

#include "economy/achievement_manager.h"
#include "economy/coin_manager.h"
#include "economy/map_victory_condition.h"
#include "economy/wallets.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/platform/prefs.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/session/configuration.h"
#include "match/settlement.h"
#include "ui/hit_feedback.h"
#include "ui/kill_feed_manager.h"
#include "ui/model_ui.h"
#include "ui/sound_bank.h"
#include "ui/ui_control.h"
#include "ui/widget_refs.h"
#include "weapons/damage/damage_hooks.h"

namespace ms = match_settings;
using engine::GameObject;
using engine::Ref;

namespace {

// The HUD's view of the points.
std::vector<engine::Ref<CapturePointBase>> HudPoints(const std::vector<engine::Ref<CapturePoint>>& points) {
  return {points.begin(), points.end()};
}

// The word becomes the front of a soldier's name and id: "Red" with index 3 gives "Red3".
const char* TeamName(IDamageable::Team team) {
  switch (team) {
    case IDamageable::Team::Red: return "Red";
    case IDamageable::Team::Blue: return "Blue";
    case IDamageable::Team::Neutral: return "Neutral";
    default: return "None";
  }
}

int Difficulty() {
  const configuration* c = configuration::instance;
  return c ? c->difficulty : 0;
}

// A Ref to a destroyed object reads as null; dropping those here lets callers index the result
// without testing it.
std::vector<GameObject*> Live(const std::vector<Ref<GameObject>>& points) {
  std::vector<GameObject*> out;
  for (const auto& p : points)
    if (p.get()) out.push_back(p.get());
  return out;
}

Ref<GameObject> RandomOf(const std::vector<Ref<GameObject>>& points) {
  std::vector<GameObject*> live = Live(points);
  if (live.empty()) return {};
  return live[engine::Random::Range(0, static_cast<int>(live.size()))];
}

// Skips an object already marked for destruction, which may still be listed among the roots, so
// the caller never adopts a player that is about to go.
GameObject* FindRootNamed(engine::Scene& scene, std::string_view name) {
  for (GameObject* g : scene.GetRootGameObjects())
    if (g->name() == name && !g->destroyRequested()) return g;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scene life

void Game::Awake() {
  // A driver that loses the claim leaves before it touches the hooks, the pause flags or the spawn
  // lists of the running match; OnDestroy makes the same test for the same reason.
  if (!engine::ClaimSingleton(this, Instance)) return;
  ConnectLowerRooms();
  Stop = toolStop = false;  // a new match never starts paused
  if (const configuration* c = configuration::instance) knife = c->knife;
  LoadSpawnPoints();
}

// The rooms below the driver read the running match through these hooks.
void Game::ConnectLowerRooms() {
  // The hooks look `Instance` up when they are called and capture nothing. They may therefore stay
  // connected after the match is gone: they then answer with an empty value, or with the
  // receiver's own maxHealth.
  AchievementManager::builtMapMatchRunning = [] { return Instance && Instance->mc; };
  KillFeedManager::viewer = []() -> std::optional<KillFeedManager::Viewer> {
    if (!Instance) return std::nullopt;
    return KillFeedManager::Viewer{Instance->player.get(), Instance->playerTeam};
  };
  bulletHit::defaultHitSounds = []() -> const std::vector<engine::AudioClipPtr>* {
    return Instance ? &Instance->hitDefaulSounds : nullptr;
  };
  damageMatchHooks.rules = []() -> std::optional<DamageMatchRules> {
    if (!Instance) return std::nullopt;
    return DamageMatchRules{Instance->gameMode, Instance->peaceMode, Instance->humanAttackPowerAdd,
                            Instance->bioHumanKnifeActivated};
  };
  damageMatchHooks.zombieHp = [](const IDamageable& d) { return Instance ? Instance->GetZombieHp(d) : d.maxHealth; };
  damageMatchHooks.bioLevelCount = [] { return Instance ? static_cast<int>(Instance->bioAttributes.size()) : 0; };
  damageMatchHooks.tip = [](const std::string& text) {
    if (auto* hud = UiControl::Instance) hud->ShowTip(text);
  };
  damageMatchHooks.zombieModeShowHealthBar = [] { return UiControl::Instance && UiControl::Instance->zombieModeShowHealthBar; };
  damageMatchHooks.damageNumber = &DamageExample::SpawnDamageNumber;
  damageMatchHooks.showHealthBar = [](IDamageable& d, const engine::Vector3& at) {
    if (auto* bars = HealthBarPool::Instance) bars->ShowHealthBar(d, at);
  };
  damageMatchHooks.hideHealthBar = [](IDamageable& d) {
    if (auto* bars = HealthBarPool::Instance) bars->HideHealthBar(d);
  };
  damageMatchHooks.updateHealthBar = [](IDamageable& d) {
    if (auto* bars = HealthBarPool::Instance) bars->UpdateHealthBar(d);
  };
  damageMatchHooks.showEffect = [](const engine::Prefab& p, const engine::Vector3& at, const engine::Quaternion& q,
                                   float seconds) {
    // The effect is borrowed from the pool and handed back after `seconds`. With no pool, or none
    // to lend, the hit simply shows no effect.
    EffectPoolManager* effects = EffectPoolManager::instance;
    engine::GameObject* fx = effects ? effects->GetEffect(p) : nullptr;
    if (!fx) return;
    fx->transform().SetPositionAndRotation(at, q);
    effects->ReturnEffectAfterDelay(*fx, seconds);
  };
  damageMatchHooks.hideGrenadeMarker = [] {
    if (auto* marker = BmobUi::Instance) marker->Hide();
  };
  damageMatchHooks.thermalOpen = [] { return Thermal::IsOpen; };
  damageMatchHooks.enableEmission = &Thermal::EnableEmission;
}

// `bioLevel` is an index into `bioAttributes`: with three entries, levels 0 to 2 take their maxHp
// from the table, while -1 or 3 keeps the receiver's own maxHealth.
float Game::GetZombieHp(const IDamageable& receiver) const {
  const int level = receiver.bioLevel;
  if (level >= 0 && level < static_cast<int>(bioAttributes.size())) return static_cast<float>(bioAttributes[level].maxHp);
  return receiver.maxHealth;
}

void Game::OnDestroy() {
  if (Instance != this) return;
  engine::ReleaseSingleton(this, Instance);
  for (auto* list : {&bluePoints, &redPoints, &blueNavPoints, &redNavPoints, &_bluePoints}) list->clear();
  Stop = toolStop = false;
}

// Each list is emptied before it is filled from its tag, so a second call picks up a changed scene
// without doubling points.
void Game::LoadSpawnPoints() {
  engine::Scene& scene = gameObject().scene();
  auto fill = [&](std::vector<Ref<GameObject>>& list, const char* tag) {
    list.clear();
    for (GameObject* g : scene.FindAllWithTag(tag)) list.push_back(g);
  };
  fill(bluePoints, kBluePointTag);
  fill(redPoints, kRedPointTag);
  fill(blueNavPoints, kBlueNavPointTag);
  fill(redNavPoints, kRedNavPointTag);
  _bluePoints = bluePoints;
}

void Game::Update() {
  if (open_ && !ending_) {
    const float dt = engine::Time::deltaTime();
    // Paused time is kept apart, and the deathmatch countdown reads `matchSeconds_` alone, so a
    // pause does not eat into the match.
    if (Stop) pausedSeconds_ += dt;
    else matchSeconds_ += dt;
    UpdateModeRules();
  }
  // Outside the test above: registered soldiers get their turns whether or not Open has run, and
  // holding them still is the work of PauseAI.
  UpdateAIsInBatches();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Game::AddCapturePoint(CapturePoint& point) {
  // The position in the list serves as both the point's index and the key to its name. A point
  // beyond the end of the names keeps the name it already has.
  const size_t i = capturePoints.size();
  point.index = static_cast<int>(i);
  if (i < capturePointNames.size()) point.capturePointName = capturePointNames[i];
  point.Reset();
  capturePoints.push_back(point);
}

void Game::GameInit() {
  engine::Log::Info("GameInit");
  // `open_` still tells of the previous match here, so this test must come before the flags are
  // reset on the next line.
  if (open_) ClearLastMatch();
  open_ = ending_ = false;
  hudShown_ = false;
  Stop = false;
  if (auto* camp = campSelect::Instance) camp->ResetStart();
  matchSeconds_ = pausedSeconds_ = 0;
  for (GamePlayerData& d : playerData_) d.kills = d.deaths = 0;
  // An empty text differs from any clock text, so the first UpdateModeRules of the new match is
  // sure to refresh the clock.
  lastDmTime_.clear();
  if (gameMode == GameMode::Dm)
    if (auto* hud = ModelUi::instance) hud->UpdateDMTimeDisplay(GetDMTimeString());
  if (gameMode != GameMode::CapturePoint) return;
  // Collected anew at each start, because AddCapturePoint numbers points by the current length of
  // the list; leftovers would shift every index and name.
  capturePoints.clear();
  std::vector<CapturePoint*> found = gameObject().scene().FindObjectsOfType<CapturePoint>();
  if (found.size() > capturePointNames.size())
    engine::Log::Warning(engine::Format("占领点名称不足: {0} 个点, {1} 个名称", found.size(), capturePointNames.size()));
  for (CapturePoint* p : found) AddCapturePoint(*p);
  blueTickets_ = redTickets_ = 0;
  UpdateTicketBars();
  if (auto* hud = ModelUi::instance) hud->SetCapturePoints(HudPoints(capturePoints));
}

// A built map played again: the last match's soldiers, lists and panel go.
void Game::ClearLastMatch() {
  // A HUD call still waiting from the last Open would otherwise fire in the new match, ahead of
  // its own delay.
  CancelInvoke(&Game::ShowHud);
  // The dead wait for their rebirth outside the list: they go too.
  for (MatchAI* ai : gameObject().scene().FindObjectsOfType<MatchAI>(true)) engine::Destroy(ai->gameObject());
  allAIs.clear();
  aiIndex_ = 0;
  // Emptied in place, not replaced: outside deathmatch the soldiers' `enemyList` is this same
  // shared list.
  redList->clear();
  blueList->clear();
  playerData_.clear();
  if (UiControl* ui = UiControl::Instance)
    if (GameObject* panel = ui->settlementPanel.get()) panel->SetActive(false);
}

void Game::Init() {
  // Baked before Open, so the mesh exists by the time soldiers are made on a built map.
  if (mc && bakeNavMesh) bakeNavMesh();
  const configuration* c = configuration::instance;
  if (c && c->customPlayerCount) Open(c->blueNum, c->redNum);
  else Open(c ? c->BlueCount : 0, c ? c->RedCount : 0);
}

void Game::Open(int blue, int red) {
  // An open match is refused rather than restarted; GameInit has to lower `open_` first.
  if (open_) {
    engine::Log::Warning("比赛已经开始");
    return;
  }
  const configuration* c = configuration::instance;
  // The default steps in only when both sides are empty and the player did not choose the numbers:
  // 0 against 5 stays as it is, and so does a chosen 0 against 0.
  if (!(c && c->customPlayerCount) && blue <= 0 && red <= 0) blue = red = ms::kDefaultTeamSize;
  redList->clear();
  blueList->clear();
  // Must come before `player` is read below, since PlacePlayer is what finds the player and fills
  // that reference.
  InitPlayer();
  IDamageable* self = player.get();
  const bool dm = gameMode == GameMode::Dm;
  if (self) {
    // In deathmatch the red list holds all fighters, though their own team is Neutral;
    // GetEnemyList and the red spawn points rely on this.
    TeamList(dm ? Team::Red : playerTeam)->push_back(self);
    if (self->id.empty()) self->id = playerObject.get() ? playerObject->name() : "Player";
    AddPlayerData(*self, engine::Prefs::GetString(kPlayerNameKey, "Player"));
  }
  const int withPlayer = self ? 1 : 0;
  if (gameMode == GameMode::freeCam || gameMode == GameMode::Zombie || gameMode == GameMode::Roguelike) {
    // the player alone: a built map in free mode, or the wave modes, whose director brings the
    // zombies (team sizes an earlier match left would fill the arena with soldiers)
  } else if (dm) {
    // The player takes one of the places: 5 and 5 make nine soldiers and the player, ten in all.
    InitTeamEnemies(Team::Neutral, std::max(0, blue + red - withPlayer), Team::Red);
  } else {
    // The player's side gets one soldier fewer: with 5 against 5 and a blue player, four blue and
    // five red soldiers are made.
    InitTeamEnemies(Team::Blue, std::max(0, blue - (playerTeam == Team::Blue ? withPlayer : 0)), Team::Blue);
    InitTeamEnemies(Team::Red, std::max(0, red - (playerTeam == Team::Red ? withPlayer : 0)), Team::Red);
  }
  // Every list is complete now: the deathmatch copies must see all fighters.
  for (auto& ref : allAIs)
    if (MatchAI* ai = ref.get())
      if (IDamageable* d = ai->damageable()) ai->enemyList = GetEnemyList(static_cast<int>(d->team), d);
  blueRespawns_ = redRespawns_ = teamRespawnCount;
  if (gameMode == GameMode::Td) UpdateTeamBars();
  open_ = true;
  Invoke(&Game::ShowHud, ms::kHudDelaySeconds);
  if (auto* hud = ModelUi::instance)
    hud->StartModeUi(static_cast<int>(gameMode), static_cast<int>(playerTeam), HudPoints(capturePoints));
  if (dm) UpdateDMUI();
}

void Game::ShowHud() {
  hudShown_ = true;
  if (auto* ui = UiControl::Instance) ui->ShowHud();
}

// The event comes after the placing, so listeners find the player with its team set, standing at
// its point and active.
void Game::InitPlayer() {
  PlacePlayer();
  ++initPlayerCount_;
  onInitPlayer.Invoke();
}

// The scene holds the one player object; placing never makes another.
void Game::PlacePlayer() {
  GameObject* go = playerObject.get();
  if (!go) go = FindRootNamed(gameObject().scene(), "Player");
  if (!go) {
    engine::Log::Warning("场景中没有玩家");
    return;
  }
  playerObject = go;
  IDamageable* d = go->GetComponent<IDamageable>();
  if (d) player = d;
  const bool dm = gameMode == GameMode::Dm;
  if (d) d->team = dm ? Team::Neutral : playerTeam;
  // Deathmatch can pass 0 because GetRespawnPoint does not look at the team in that mode.
  Ref<GameObject> point = GetRespawnPoint(dm ? 0 : static_cast<int>(playerTeam));
  if (GameObject* p = point.get()) go->transform().SetPositionAndRotation(p->transform().position(), p->transform().rotation());
  go->SetActive(true);
}

// `team` is the soldier's own side and `listTeam` the list it joins. They differ in deathmatch,
// where Neutral soldiers join the red list and, not being Blue, also use the red spawn and patrol
// points.
void Game::InitTeamEnemies(Team team, int count, Team listTeam) {
  if (count <= 0) return;
  if (!aiPrefab) {
    engine::Log::Warning("没有士兵模板");
    return;
  }
  std::vector<GameObject*> points = Live(team == Team::Blue ? bluePoints : redPoints);
  // The player is placed first; its side's soldiers take the other points when there are any,
  // so nobody starts inside the player.
  if (GameObject* p = playerObject.get(); p && points.size() > 1) {
    const engine::Vector3 feet = p->transform().position();
    std::erase_if(points, [&](GameObject* point) {
      return engine::Vec3::Distance(point->transform().position(), feet) < kSharedPointDistance;
    });
    // When all points lie close to the player the filter leaves none, and the full list is taken
    // back: sharing a point is better than falling back to the driver's own position.
    if (points.empty()) points = Live(team == Team::Blue ? bluePoints : redPoints);
  }
  const bool teammate = gameMode != GameMode::Dm && team == playerTeam;
  for (int i = 0; i < count; ++i) {
    engine::Vector3 at = transform().position();
    engine::Quaternion rot = engine::Quat::identity;
    if (!points.empty()) {
      // Points are dealt out in turn and reused when they run out: with three points, soldiers 0,
      // 3 and 6 share the first. With no points at all, the driver's own position serves.
      const engine::Transform& p = points[static_cast<size_t>(i) % points.size()]->transform();
      at = p.position();
      rot = p.rotation();
    }
    GameObject& go = engine::Instantiate(aiPrefab, at, rot);
    go.SetActive(false);  // set up before its own set-up runs
    MatchAI* ai = go.GetComponent<MatchAI>();
    IDamageable* d = ai ? ai->damageable() : nullptr;
    // Looked up directly when the soldier does not hand over its damageable. A template lacking
    // either component is destroyed again and skipped, so it never reaches the lists below.
    if (!d) d = go.GetComponent<IDamageable>();
    if (!ai || !d) {
      engine::Log::Warning("士兵模板缺少组件");
      engine::Destroy(go);
      continue;
    }
    // The index starts from 0 for each team, so the team word is what keeps ids of the two sides
    // apart in the statistics.
    const std::string name = std::string(TeamName(team)) + std::to_string(i);
    go.SetName(name);
    d->id = name;
    d->team = team;
    d->teamIndex = i;
    d->health = d->maxHealth = ms::kSoldierHealth;
    ai->difficulty = Difficulty();
    ai->navPoints = team == Team::Blue ? blueNavPoints : redNavPoints;
    if (arrowPrefab && teammate && !hideTeammateToggle) ai->arrow = engine::Instantiate(arrowPrefab, &go.transform());
    go.SetActive(true);
    if (knife) ai->SetKnifeModeStatus(true);
    AddAI(*ai);
    TeamList(listTeam)->push_back(d);
    AddPlayerData(*d, name);
  }
}

// ---------------------------------------------------------------------------------------------
// Teams

bool Game::IsEnemy(const IDamageable& attacker, IDamageable& target) { return IDamageable::IsEnemy(attacker, target); }

// Outside deathmatch this hands out the other side's list itself, so a fighter added or removed
// later is seen by all who hold it; any team but Red gets the red list. In deathmatch the caller
// gets its own copy without itself. That copy is a snapshot, which later changes to the red list
// do not reach.
DamageableListPtr Game::GetEnemyList(int team, const IDamageable* damageable) {
  if (gameMode != GameMode::Dm) return team == static_cast<int>(Team::Red) ? blueList : redList;
  auto copy = std::make_shared<DamageableList>();
  for (const auto& e : *redList)
    if (e.get() && e.get() != damageable) copy->push_back(e);
  return copy;
}

// Makes a living fighter known to the extraction soldiers of other sides. `team` is the receiver's
// side; soldiers on it are passed over, as is the receiver itself, and one already listed is not
// added twice.
void Game::UpdateAllAIEnemyLists(IDamageable& receiver, Team team) {
  if (receiver.health <= 0) return;
  for (auto& ref : allDmzAIs) {
    MatchAI* ai = ref.get();
    IDamageable* d = ai ? ai->damageable() : nullptr;
    if (!d || d == &receiver || d->team == team) continue;
    if (!ai->enemyList) ai->enemyList = std::make_shared<DamageableList>();
    auto& list = *ai->enemyList;
    if (std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == &receiver; }) == list.end())
      list.push_back(receiver);
  }
}

void Game::RegisterDeadAiForCleanup(IDamageable* receiver) {
  if (receiver) deadAiForCleanup_.push_back(receiver);
}

// Deaths are queued by RegisterDeadAiForCleanup and taken out of the extraction soldiers' enemy
// lists here in one pass. A queued fighter that is already destroyed reads as null and matches
// nothing.
void Game::CleanupDeadAiReferences() {
  if (deadAiForCleanup_.empty()) return;
  auto dead = [&](const Ref<IDamageable>& e) {
    return std::any_of(deadAiForCleanup_.begin(), deadAiForCleanup_.end(),
                       [&](const auto& d) { return d.get() && d.get() == e.get(); });
  };
  for (auto& ref : allDmzAIs) {
    MatchAI* ai = ref.get();
    if (!ai || !ai->enemyList) continue;
    auto& list = *ai->enemyList;
    // Walks backwards, so erasing an entry moves only those already looked at.
    for (size_t i = list.size(); i-- > 0;)
      if (dead(list[i])) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  deadAiForCleanup_.clear();
}

// ---------------------------------------------------------------------------------------------
// Ticking: an index loop that re-reads the list each step, so soldiers may leave or join while
// the batch runs; the kept index follows removals so that nobody is skipped.

void Game::AddAI(MatchAI& ai) {
  // A soldier listed twice would get two turns a round, and RemoveFrom, which stops at the first
  // match, would leave one entry behind.
  if (std::find(allAIs.begin(), allAIs.end(), &ai) == allAIs.end()) allAIs.push_back(ai);
}

void Game::AddDmzAI(MatchAI& ai) {
  if (std::find(allDmzAIs.begin(), allDmzAIs.end(), &ai) == allDmzAIs.end()) allDmzAIs.push_back(ai);
}

// Removing an entry before `index` shifts the rest down, so the index steps back with them. With 3
// as the next turn, removing slot 1 moves that soldier to slot 2, and the index becomes 2.
void Game::RemoveFrom(std::vector<Ref<MatchAI>>& list, int& index, MatchAI& ai) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() != &ai) continue;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (static_cast<int>(i) < index) --index;
    return;
  }
}

void Game::RemoveAI(MatchAI& ai) { RemoveFrom(allAIs, aiIndex_, ai); }

void Game::RemoveDmzAI(MatchAI& ai) { RemoveFrom(allDmzAIs, dmzAiIndex_, ai); }

void Game::TickList(std::vector<Ref<MatchAI>>& list, int& index) {
  if (aiPerFrame <= 1) return;
  // Each of the two lists gets half of the allowance: an `aiPerFrame` of 10 gives five turns to
  // each, and a list of 12 is gone through in three frames. A value of 1 or less ticks nobody.
  const int budget = aiPerFrame / 2;
  for (int turn = 0; turn < std::min(budget, static_cast<int>(list.size())); ++turn) {
    if (index >= static_cast<int>(list.size()) || index < 0) index = 0;
    MatchAI* ai = list[static_cast<size_t>(index)].get();
    // Advanced before the tick, because a soldier may remove itself during it. Taken from slot 3
    // with the index already at 4, its removal sets the index back to 3, where the next soldier
    // now stands.
    ++index;
    if (ai && ai->gameObject().activeInHierarchy()) ai->TickAI();
  }
}

// Clears out references whose soldier was destroyed without being removed, with the same index
// correction as RemoveFrom. An index left at the end of the list wraps to 0.
void Game::DropDead(std::vector<Ref<MatchAI>>& list, int& index) {
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].get()) continue;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (static_cast<int>(i) < index) --index;
  }
  if (index >= static_cast<int>(list.size())) index = 0;
}

void Game::UpdateAIsInBatches() {
  TickList(allAIs, aiIndex_);
  TickList(allDmzAIs, dmzAiIndex_);
  DropDead(allAIs, aiIndex_);
  DropDead(allDmzAIs, dmzAiIndex_);
}

// ---------------------------------------------------------------------------------------------
// Soldier weapons: one choice and one placement for both forms.

const std::vector<engine::Prefab>& Game::AiWeaponList(const std::vector<engine::Prefab>* spawnPointWeapons) const {
  // In extraction the spawn point's own weapons come first, then the mode's list; if both are
  // empty the choice falls through to the ordinary lists below. Roguelike and Biohazard have their
  // own lists, which win over the knife setting.
  if (gameMode == GameMode::DMZ) {
    if (spawnPointWeapons && !spawnPointWeapons->empty()) return *spawnPointWeapons;
    if (!dmzAiWeapons.empty()) return dmzAiWeapons;
  }
  if (gameMode == GameMode::Roguelike) return aiWeaponsNew;
  if (gameMode == GameMode::Biohazard) return nanoAiWeapons;
  return knife ? aKnifeWeapons : aiWeapons;
}

MatchAiWeapon* Game::PlaceAiWeapon(GameObject* hand, const MatchAI& ai,
                                   const std::vector<engine::Prefab>* spawnPointWeapons) {
  // A reference to one of the driver's lists or the spawn point's, not a copy. It is used up
  // within this call, so a change to the list later does no harm.
  const std::vector<engine::Prefab>& list = AiWeaponList(spawnPointWeapons);
  if (!hand || list.empty()) {
    engine::Log::Warning(hand ? "没有士兵武器模板" : "士兵没有持枪的手");
    return nullptr;
  }
  const engine::Prefab& prefab = list[engine::Random::Range(0, static_cast<int>(list.size()))];
  if (!prefab) {
    engine::Log::Warning("没有士兵武器模板");
    return nullptr;
  }
  engine::Transform& h = hand->transform();
  GameObject& go = engine::Instantiate(prefab, h.position(), h.rotation(), &h);
  auto* weapon = go.GetComponent<MatchAiWeapon>();
  if (!weapon) {
    engine::Log::Warning("士兵武器模板缺少AiWeapon");
    engine::Destroy(go);
    return nullptr;
  }
  engine::Transform& t = go.transform();
  // The two kinds of soldier hold the weapon with different offsets. Only the new role sets a
  // scale; the other leaves the template's scale alone.
  if (ai.isNewRole) {
    t.SetLocalPosition(weapon->positionNew);
    t.SetLocalScale(engine::Vector3(weapon->scaleNew));
    t.SetLocalEulerAngles(weapon->rotationNew);
  } else {
    t.SetLocalPosition(weapon->position);
    t.SetLocalEulerAngles(weapon->rotation);
  }
  return weapon;
}

MatchAiWeapon* Game::GetAiWeapons(GameObject* hand, const MatchAI& ai) { return PlaceAiWeapon(hand, ai, nullptr); }

MatchAiWeapon* Game::GetDmzAiWeapons(GameObject* hand, const MatchAI& ai,
                                     const std::vector<engine::Prefab>* spawnPointWeapons) {
  return PlaceAiWeapon(hand, ai, spawnPointWeapons);
}

// ---------------------------------------------------------------------------------------------
// Respawn

Ref<GameObject> Game::PointNearHeldZone(Team team) {
  std::vector<CapturePoint*> held;
  for (auto& ref : capturePoints)
    if (CapturePoint* p = ref.get(); p && p->HeldBy(team)) held.push_back(p);
  // An empty result sends GetRespawnPoint on to the team's ordinary points.
  if (held.empty()) return {};
  const CapturePoint& zone = *held[engine::Random::Range(0, static_cast<int>(held.size()))];
  const engine::Vector3 centre = zone.transform().position();
  const float reach = zone.radius * ms::kRespawnRadiusFraction;
  // Stays at the zone's centre if none of the tries below finds a fitting spot, so a held zone
  // always yields a point.
  engine::Vector3 spot = centre;
  for (int i = 0; i < ms::kRespawnSampleTries; ++i) {
    const float angle = engine::Random::Range(0.0f, 6.2831853f);
    // The distance is drawn evenly, not by area, so spots gather towards the centre: half of the
    // draws fall within half the reach, which is a quarter of the circle.
    const float dist = engine::Random::Range(0.0f, reach);
    const engine::Vector3 candidate = centre + engine::Vector3(std::cos(angle) * dist, 0, std::sin(angle) * dist);
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(candidate, hit, ms::kRespawnSampleDistance, engine::NavMesh::AllAreas)) continue;
    // Sampling may move the candidate, even out of the circle, so the result is measured again.
    // Height is left out: a spot on another floor still counts.
    const float dx = hit.position.x - centre.x, dz = hit.position.z - centre.z;
    if (dx * dx + dz * dz > reach * reach) continue;
    spot = hit.position;
    break;
  }
  GameObject& node = gameObject().scene().CreateObject("RespawnPoint");
  node.transform().SetPosition(spot);
  // The node is only a carrier for the position and goes by itself after a while, so callers
  // should read it at once and not keep it.
  engine::Destroy(node, ms::kTempRespawnNodeSeconds);
  return node;
}

// Capture mode first tries a zone the team holds. Otherwise deathmatch draws from the red points
// whatever the team, Blue draws at random, and Red takes its points in turn; any other team gets
// an empty reference.
Ref<GameObject> Game::GetRespawnPoint(int team) {
  if (gameMode == GameMode::CapturePoint)
    if (Ref<GameObject> near = PointNearHeldZone(static_cast<Team>(team)); near.get()) return near;
  if (gameMode == GameMode::Dm) return RandomOf(redPoints);
  if (team == static_cast<int>(Team::Blue)) return RandomOf(bluePoints);
  if (team != static_cast<int>(Team::Red)) return {};
  std::vector<GameObject*> live = Live(redPoints);
  if (live.empty()) return {};
  // The counter runs on and is wrapped by the number of points still alive: at 7 with three points
  // it picks index 1.
  return live[redPointIndex_++ % live.size()];
}

void Game::RespawnCount(int team) {
  if (!open_ || ending_) return;
  if (gameMode == GameMode::CapturePoint) {
    // In capture mode a respawn pays the other side: one red respawn adds
    // `ticketIncreasePerRespawn` to blue.
    AddTickets(team == static_cast<int>(Team::Red) ? Team::Blue : Team::Red, ticketIncreasePerRespawn);
    return;
  }
  if (gameMode != GameMode::Td) return;
  int& left = team == static_cast<int>(Team::Red) ? redRespawns_ : blueRespawns_;
  left = std::max(0, left - 1);
  UpdateTeamBars();
  // The side that used up its respawns loses, so the player wins exactly when that side is not
  // their own.
  if (left == 0) Settlement(static_cast<Team>(team) != playerTeam);
}

void Game::AddTickets(Team team, int amount) {
  if (!open_ || ending_) return;
  int& t = team == Team::Red ? redTickets_ : blueTickets_;
  t += amount;
  // Drawn before the target is tested, so the bar already shows the deciding tickets when the
  // match ends.
  UpdateTicketBars();
  if (t >= ticketTarget) Settlement(team == playerTeam);
}

void Game::UpdateTeamBars() {
  UiControl* ui = UiControl::Instance;
  if (!ui) return;
  // At least 1, so a respawn count of 0 cannot divide by zero. With 20 in all, 15 left fills the
  // bar to 0.75.
  const float full = static_cast<float>(std::max(1, teamRespawnCount));
  if (auto* i = ui->blueImage.get()) i->SetFillAmount(static_cast<float>(blueRespawns_) / full);
  if (auto* i = ui->redImage.get()) i->SetFillAmount(static_cast<float>(redRespawns_) / full);
  SetText(ui->blueText, std::to_string(blueRespawns_));
  SetText(ui->redText, std::to_string(redRespawns_));
}

void Game::UpdateTicketBars() {
  const float full = static_cast<float>(std::max(1, ticketTarget));
  ModelUi::SetTickets(static_cast<int>(Team::Blue), blueTickets_, static_cast<float>(blueTickets_) / full);
  ModelUi::SetTickets(static_cast<int>(Team::Red), redTickets_, static_cast<float>(redTickets_) / full);
}

void Game::RandomResurrection() {
  const bool dm = gameMode == GameMode::Dm;
  Ref<GameObject> point = GetRespawnPoint(dm ? 0 : static_cast<int>(playerTeam));
  // The driver's own position stands in when the team has no point. Only the position is applied;
  // the player keeps its rotation.
  const engine::Vector3 at = point.get() ? point->transform().position() : transform().position();
  if (GameObject* go = playerObject.get()) go->transform().SetPosition(at);
  onRandomResurrection.Invoke(at);
  LeaveSkyView();
}

void Game::EnterSkyView() {
  // Refused once the match is ending, so the view cannot cover the settlement. LeaveSkyView has no
  // such test and may be called when the view is already off.
  if (ending_ || skyView_) return;
  skyView_ = true;
  if (GameObject* cam = skyCamera.get()) cam->SetActive(true);
  if (auto* hud = ModelUi::instance) hud->SetSkyView(true);
}

void Game::LeaveSkyView() {
  skyView_ = false;
  if (GameObject* cam = skyCamera.get()) cam->SetActive(false);
  if (auto* hud = ModelUi::instance) hud->SetSkyView(false);
}

// ---------------------------------------------------------------------------------------------
// Pause and clocks

void Game::Pause() {
  Stop = true;
  // In extraction only the flag is raised and the soldiers of `allAIs` are not told; Resume
  // mirrors this.
  if (gameMode == GameMode::DMZ) return;
  for (auto& ref : allAIs)
    if (MatchAI* ai = ref.get()) ai->PauseAI();
}

void Game::Resume() {
  Stop = false;
  if (gameMode == GameMode::DMZ) return;
  for (auto& ref : allAIs)
    if (MatchAI* ai = ref.get()) ai->ResumeAI();
}

std::string Game::GetDMTimeString() const {
  if (gameMode != GameMode::Dm) return "0:00";
  const double left = std::max(0.0, static_cast<double>(ms::kDeathmatchSeconds) - matchSeconds_);
  // Frame steps sum to a hair over whole seconds; the clock shows the second being played.
  const int whole = static_cast<int>(std::floor(left + 1e-3));
  return engine::Format("{0}:{1:00}", whole / 60, whole % 60);
}

void Game::UpdateModeRules() {
  if (gameMode != GameMode::Dm) return;
  const std::string text = GetDMTimeString();
  // The text changes about once a second, so the HUD is not rewritten every frame.
  if (text == lastDmTime_) return;
  lastDmTime_ = text;
  if (auto* hud = ModelUi::instance) hud->UpdateDMTimeDisplay(text);
  if (text != "0:00") return;
  std::vector<GamePlayerData> top = GetKillLeaderboard(1);
  const IDamageable* self = player.get();
  // The player wins by standing first on the board; without a player or an entry the result is a
  // defeat.
  Settlement(self && !top.empty() && top.front().team.get() == self);
}

// ---------------------------------------------------------------------------------------------
// Statistics

GamePlayerData& Game::AddPlayerData(IDamageable& fighter, std::string name) {
  // A known fighter keeps its entry and score, and the new name is ignored.
  if (GamePlayerData* existing = GetPlayerData(&fighter)) return *existing;
  GamePlayerData& d = playerData_.emplace_back();
  d.playerId = fighter.id.empty() ? std::to_string(fighter.GetInstanceID()) : fighter.id;
  d.playerName = std::move(name);
  d.team = fighter;
  return d;
}

// Matches by object or by a non-empty id, so another object carrying the same id goes on with the
// same score.
GamePlayerData* Game::GetPlayerData(const IDamageable* damageable) {
  if (!damageable) return nullptr;
  for (GamePlayerData& d : playerData_)
    if (d.team.get() == damageable || (!damageable->id.empty() && d.playerId == damageable->id)) return &d;
  return nullptr;
}

std::vector<GamePlayerData> Game::GetKillLeaderboard(int topCount) const {
  std::vector<GamePlayerData> board(playerData_.begin(), playerData_.end());
  // More kills first, then fewer deaths: 5 kills and 2 deaths stand above 5 and 4. A full tie
  // keeps the order of entry, and Open enters the player before the soldiers.
  std::stable_sort(board.begin(), board.end(), [](const GamePlayerData& a, const GamePlayerData& b) {
    return a.kills != b.kills ? a.kills > b.kills : a.deaths < b.deaths;
  });
  // A negative count returns the whole board.
  if (topCount >= 0 && board.size() > static_cast<size_t>(topCount)) board.resize(static_cast<size_t>(topCount));
  return board;
}

void Game::UpdatePlayerKills(IDamageable* killer, IDamageable* victim) {
  if (ending_ || !killer || killer == victim) return;
  GamePlayerData* k = GetPlayerData(killer);
  GamePlayerData* v = GetPlayerData(victim);
  // Both sides need an entry. This also covers a null victim, for whom GetPlayerData returns null,
  // before the victim is read for the feed.
  if (!k || !v) return;
  ++k->kills;
  if (auto* feed = KillFeedManager::Instance)
    feed->AddKillMessage(*k, *v, victim->weapon, victim->isHead, killer == player.get());
  if (gameMode == GameMode::Dm) UpdateDMUI();
}

void Game::UpdatePlayerDeaths(IDamageable* victim) {
  // Counted apart from kills, so a death without a killer still shows in the statistics.
  if (GamePlayerData* d = GetPlayerData(victim)) ++d->deaths;
  if (gameMode == GameMode::Dm) UpdateDMUI();
}

void Game::UpdateDMUI() {
  if (auto* hud = ModelUi::instance)
    hud->UpdateDMUI(GetPlayerData(player.get()), GetKillLeaderboard(ModelUi::kLeaderboardSize), GetDMTimeString());
}

std::shared_ptr<engine::AudioClip> Game::GetRandomHitSound() const {
  if (hitDefaulSounds.empty()) return nullptr;
  return hitDefaulSounds[engine::Random::Range(0, static_cast<int>(hitDefaulSounds.size()))];
}

// ---------------------------------------------------------------------------------------------
// Settlement

void Game::Settlement(bool victory) {
  if (stopSettle || ending_) return;
  // Raised at once, not in the routine: another cause to settle during the slow seconds is turned
  // away, and kills stop counting.
  ending_ = true;
  engine::Time::SetTimeScale(ms::kSettlementTimeScale);
  StartRoutine(SettlementRoutine(victory));
}

void Game::RecordBestWave(int wave) {
  // The best wave is one shared record for the two wave modes, and only a higher wave replaces it.
  if (gameMode != GameMode::Zombie && gameMode != GameMode::Roguelike) return;
  if (wave <= engine::Prefs::GetInt(kBestWaveKey, 0)) return;
  engine::Prefs::SetInt(kBestWaveKey, wave);
}

// Settles without the slow motion, the achievements or the bullet count, and does not look at
// `stopSettle`.
void Game::SettlementNano(bool victory) {
  if (ending_) return;
  Pause();
  ending_ = true;  // the match clock stops with it
  if (skyView_) LeaveSkyView();
  ShowSettlementUI(victory);
}

engine::Routine Game::SettlementRoutine(bool victory) {
  // Waits in real time, because the time scale was just lowered and a scaled wait would stretch
  // with it. The scale returns to 1 before the panel opens.
  co_await engine::WaitRealtime(ms::kSettlementSlowSeconds);
  engine::Time::SetTimeScale(1);
  UpdateMapAchievements(victory);
  CountWeaponBullets();
  ShowSettlementUI(victory);
}

// Defeats are passed on as well, with the result as an argument, so what they mean is left to the
// condition. Without a configuration the map counts as "0".
void Game::UpdateMapAchievements(bool victory) {
  AchievementManager* registry = AchievementManager::Instance;
  if (!registry) return;
  const configuration* c = configuration::instance;
  const std::string mapId = std::to_string(c ? c->sceneID : 0);
  for (Achievement& a : registry->achievements)
    for (auto& condition : a.conditions)
      if (auto* mv = dynamic_cast<MapVictoryCondition*>(condition.get()))
        mv->AddVictory(gameMode, mapId, Difficulty(), victory);
}

void Game::CountWeaponBullets() {
  AchievementManager* registry = AchievementManager::Instance;
  // Needs `ending_` to be set, which Settlement does before the routine starts, and a supplier of
  // the shot counts; lacking either, nothing is counted.
  if (!ending_ || !registry || !weaponShots) return;
  for (const WeaponShots& w : weaponShots())
    for (Achievement& a : registry->achievements)
      for (auto& condition : a.conditions)
        if (auto* kw = dynamic_cast<KillWithWeaponCondition*>(condition.get()); kw && kw->countByBullet)
          kw->AddBulletCount(w.shotCount, w.weaponData);
}

void Game::ShowSettlementUI(bool victory) {
  UiControl* ui = UiControl::Instance;
  if (ui && ui->_isNoUi) ui->SwitchNoUI();  // the player hid the HUD: the panel must be seen
  if (auto* hud = ModelUi::instance) {  // nothing to press or read behind the panel
    hud->SetSkyView(false);
    hud->HideOccupationPointList();
  }
  const int score = std::max(0, MatchScore());
  // Kept within 0 to 2 because it indexes the reward rates below; a difficulty of 5 is paid as 2.
  const int difficulty = std::clamp(Difficulty(), 0, 2);
  if (difficulty == 2 && victory && score > ms::kHiddenScoreThreshold) AchievementManager::AddHiddenProgress("73", 1);

  const configuration* c = configuration::instance;
  // Built maps and matches with chosen team sizes pay nothing, and their panel shows +0.
  const bool rewarded = !mc && !(c && c->customPlayerCount);
  const ms::RewardRate rate = ms::kRewardRates[static_cast<size_t>(difficulty)];
  // The fraction is cut off, not rounded: a score of 105 at a rate of 0.5 would give 52.
  settlementExp_ = rewarded ? static_cast<int>(static_cast<float>(score) * rate.experience) : 0;
  settlementCoins_ = rewarded ? static_cast<int>(static_cast<float>(score) * rate.coins) : 0;
  if (rewarded) {
    // Stored before the panel is filled. A failed save is logged and the panel opens all the same.
    if (engine::Status s = pending_reward::Settle(settlementExp_, settlementCoins_); !s)
      engine::Log::Error("结算奖励保存失败: " + s.error);
  }
  if (ui) {
    const GamePlayerData* own = GetPlayerData(player.get());
    SetText(ui->settlementTitle, victory ? "胜利" : "失败");
    SetText(ui->settlementKillTitle, "击杀");
    SetText(ui->settlementKill, std::to_string(own ? own->kills : 0));
    SetText(ui->settlementScoreTitle, "得分");
    SetText(ui->settlementScore, std::to_string(score));
    SetText(ui->settlementExp, "经验 +" + std::to_string(settlementExp_));
    SetText(ui->settlementGold, "金币 +" + std::to_string(settlementCoins_));
    if (auto* panel = ui->settlementPanel.get()) panel->SetActive(true);
  }
  Pause();  // the fighters stand still behind the panel
  // Last, so listeners find the rewards worked out, the panel filled and the fighters paused.
  onSettlement.Invoke(victory);
}

void Game::Add1() {
  PendingReward r;
  // If the doubling is refused, neither the kept amount nor the text changes; otherwise both take
  // the new total from `r`.
  if (!pending_reward::Double(&PendingReward::add1Used, gameMode == GameMode::Roguelike, r)) return;
  settlementCoins_ = r.coins;
  if (auto* ui = UiControl::Instance) SetText(ui->settlementGold, "金币 +" + std::to_string(r.coins));
}

// The same pattern for the other panel, which shows coins and diamonds; `settlementCoins_` is left
// as it was.
void Game::Add2() {
  PendingReward r;
  if (!pending_reward::Double(&PendingReward::add2Used, true, r)) return;
  if (auto* ui = UiControl::Instance) {
    SetText(ui->settlementNanoGold, std::to_string(r.coins));
    SetText(ui->settlementNanoDiamond, std::to_string(r.diamonds));
  }
}

void Game::InfectPlayer(IDamageable&, int, int) { engine::Log::Warning("感染模式尚未开放"); }
void Game::ConvertToBioInfected(IDamageable&, int) { engine::Log::Warning("感染模式尚未开放"); }
void Game::OnHunterDeath(IDamageable&) { engine::Log::Warning("感染模式尚未开放"); }

void Game::ShowRoguelikeSettlementUI() { engine::Log::Info("肉鸽结算"); }
