// The per-scene match driver: the mode, the global pause flags, the teams and their lists, the
// player's placement, soldier creation and batched ticking, respawn points and counters, the
// match clock, statistics and leaderboard, and the settlement with its pending reward.
//
// Sections: types and statics; fields; life cycle (GameInit, Init, Open); teams; ticking;
// respawn; pause and clocks; statistics; settlement.
//
// The driver reaches the rooms above it (player, weapon set, voxel world) only through the
// hooks and events below, which the match scene wires: `matchScore`, `weaponShots`,
// `onInitPlayer`, `onRandomResurrection`, `bakeNavMesh`.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/role_data.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "match/match_ai.h"
#include "match/match_settings.h"
#include "match/session/game_mode.h"
#include "match/session/game_player_data.h"
#include "weapons/damage/idamageable.h"

namespace engine { class AudioClip; }
class AdvancedNavMeshLinkGenerator;
class CapturePoint;
class FP_WeaponData;

class Game : public engine::Component {
 public:
  // Stored values: never renumber.
  using GameMode = MatchGameMode;
  using Team = IDamageable::Team;

  // The infection mode's per-level attributes (used by that mode).
  struct BioAttribute {
    float speed = 0;
    int maxHp = 0;
    engine::Prefab showEffect, hideEffect;
  };

  // One weapon of the player's weapon set with the shots it fired this match.
  struct WeaponShots {
    int shotCount = 0;
    const FP_WeaponData* weaponData = nullptr;
  };

  static constexpr const char* kBluePointTag = "BluePoint";
  static constexpr const char* kRedPointTag = "RedPoint";
  static constexpr const char* kBlueNavPointTag = "BlueNavPoint";
  static constexpr const char* kRedNavPointTag = "RedNavPoint";
  static constexpr const char* kPlayerNameKey = "unname";
  static constexpr const char* kBestWaveKey = "wave";
  static constexpr float kSharedPointDistance = 0.5f;  // a start point this near the player is taken

  static inline Game* Instance = nullptr;
  // The match is paused (menus, settlement); toolStop marks a pause by an editor tool, during
  // which the player may still move. Neither changes the time scale.
  static inline bool Stop = false;
  static inline bool toolStop = false;
  static inline int KillCount = 0;  // the player's kills through the weapon set
  // The scene's tagged points, refilled at each scene load; _bluePoints keeps the blue points as
  // loaded (the editor's fallback start points).
  static inline std::vector<engine::Ref<engine::GameObject>> bluePoints, redPoints, blueNavPoints, redNavPoints,
      _bluePoints;

  // ---- fields
  GameMode gameMode = GameMode::Td;
  ::roles roles;  // the roles the player may fight as
  std::vector<std::shared_ptr<engine::AudioClip>> hitDefaulSounds;  // impact effects draw from these
  bool stopSettle = false;  // the developer switch "禁止结算"
  bool SettingsScene = false;
  bool peaceMode = false;   // no receiver takes damage
  bool knife = false;       // knife-only match
  bool mc = false;          // a built map
  bool isAdaptMap = false;
  bool hideTeammateToggle = false;  // no teammate markers

  // The player: the scene's one player object and its receiver; its side in team modes.
  engine::Ref<engine::GameObject> playerObject;
  engine::Ref<IDamageable> player;
  Team playerTeam = Team::Blue;

  DamageableListPtr redList = std::make_shared<DamageableList>();
  DamageableListPtr blueList = std::make_shared<DamageableList>();
  // Ticked in batches; change them through AddAI/RemoveAI while a batch may be running.
  std::vector<engine::Ref<MatchAI>> allAIs, allDmzAIs;
  int aiPerFrame = match_settings::kAiPerFrame;

  std::vector<engine::Ref<CapturePoint>> capturePoints;
  std::vector<std::string> capturePointNames;
  int ticketIncreasePerRespawn = match_settings::kTicketIncreasePerRespawn;
  int ticketTarget = match_settings::kTicketTarget;
  int teamRespawnCount = match_settings::kTeamRespawnCount;  // team deathmatch: start value

  engine::Ref<AdvancedNavMeshLinkGenerator> advancedNavMeshLinkGenerator;
  engine::Prefab aiPrefab;    // the team-mode soldier template
  // Soldier weapon templates (each carries a MatchAiWeapon): the usual ones, knife-only matches,
  // the roguelike, the infection mode and the extraction mode.
  std::vector<engine::Prefab> aiWeapons, aKnifeWeapons, aiWeaponsNew, nanoAiWeapons, dmzAiWeapons;
  engine::Prefab arrowPrefab; // may be empty
  engine::Prefab stunnedCirclingStarsFx, bioDeathFx, upgradeFx;  // may be empty
  engine::Ref<engine::GameObject> _rain, _snow, _dustStorm, light;
  engine::Ref<engine::GameObject> skyCamera;  // the sky view: the match seen from above; may be none
  std::vector<BioAttribute> bioAttributes;
  bool bioHumanKnifeActivated = false;
  float humanAttackPowerAdd = 0;
  int infectedCount = 0;

  // ---- hooks the scene wires (empty: the room is absent)
  std::function<int()> matchScore;                      // the player's match score
  std::function<std::vector<WeaponShots>()> weaponShots; // the weapon set's weapons
  std::function<void()> bakeNavMesh;                    // built maps bake before Open
  std::function<void(int, bool)> addPlayerScore;        // (score, head shot): an assist's reward

  engine::Event<> onInitPlayer;  // the player was placed (the weapon set hooks in)
  // Raised by RandomResurrection with the chosen point; the player moves there with full health.
  engine::Event<engine::Vector3> onRandomResurrection;
  engine::Event<bool> onSettlement;  // (victory), when the panel shows

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // ---- life cycle
  // Restarts clocks, statistics and the running and ending flags (a built map may be played again
  // in the same scene); in CapturePoint rebuilds `capturePoints` and zeroes tickets.
  void GameInit();
  // Numbers the point by its place in `capturePoints`, names it from `capturePointNames` (while
  // they last), resets it and appends it.
  void AddCapturePoint(CapturePoint& point);
  // Bakes the navigation mesh on built maps, then opens with the set-up's team sizes.
  void Init();
  // Places the player and creates the soldiers; the sizes count the player.
  void Open(int blue, int red);
  // Places the player at a start point of its side and activates it.
  void InitPlayer();
  int initPlayerCount() const { return initPlayerCount_; }
  bool isOpen() const { return open_; }
  bool hudShown() const { return hudShown_; }

  // ---- teams
  static bool IsEnemy(const IDamageable& attacker, IDamageable& target);
  // The infection level's maximum health, else the receiver's own maximum.
  float GetZombieHp(const IDamageable& receiver) const;
  DamageableListPtr GetEnemyList(int team, const IDamageable* damageable);
  DamageableListPtr TeamList(Team team) { return team == Team::Red ? redList : blueList; }
  void UpdateAllAIEnemyLists(IDamageable& receiver, Team team);
  void RegisterDeadAiForCleanup(IDamageable* receiver);
  void CleanupDeadAiReferences();

  // ---- ticking
  void AddAI(MatchAI& ai);      // once; kept at the end
  void RemoveAI(MatchAI& ai);   // keeps the batch index on the next soldier
  void AddDmzAI(MatchAI& ai);
  void RemoveDmzAI(MatchAI& ai);
  void UpdateAIsInBatches();

  // ---- soldier weapons: a random template of the mode's list put in the hand; none (and a
  // warning) without a hand or a template
  MatchAiWeapon* GetAiWeapons(engine::GameObject* hand, const MatchAI& ai);
  // The extraction form: the spawn point's own list first, then the driver's extraction list.
  MatchAiWeapon* GetDmzAiWeapons(engine::GameObject* hand, const MatchAI& ai,
                                 const std::vector<engine::Prefab>* spawnPointWeapons);

  // ---- respawn
  engine::Ref<engine::GameObject> GetRespawnPoint(int team);
  void RespawnCount(int team);
  int respawnsLeft(Team team) const { return team == Team::Red ? redRespawns_ : blueRespawns_; }
  int tickets(Team team) const { return team == Team::Red ? redTickets_ : blueTickets_; }
  void AddTickets(Team team, int amount);
  // The capture-point respawn screen after the player's death: the sky camera, the point list and
  // its resurrection button, until RandomResurrection. Nothing once the match is ending.
  void EnterSkyView();
  bool inSkyView() const { return skyView_; }
  // The player back at a point of its side with full health; the sky view closed.
  void RandomResurrection();

  // ---- pause and clocks
  void Pause();
  void Resume();
  double matchSeconds() const { return matchSeconds_; }  // played, pauses excluded
  std::string GetDMTimeString() const;

  // ---- statistics
  void UpdatePlayerKills(IDamageable* killer, IDamageable* victim);
  void UpdatePlayerDeaths(IDamageable* victim);
  GamePlayerData& AddPlayerData(IDamageable& fighter, std::string name);
  std::vector<GamePlayerData> GetKillLeaderboard(int topCount) const;
  GamePlayerData* GetPlayerData(const IDamageable* damageable);
  const std::deque<GamePlayerData>& playerData() const { return playerData_; }
  std::shared_ptr<engine::AudioClip> GetRandomHitSound() const;

  // ---- settlement
  void Settlement(bool victory);
  // The wave modes' best wave: stored when `wave` beats it.
  void RecordBestWave(int wave);
  // The authored-wave ending: at once, without the slow-down; nothing once the match is over.
  void SettlementNano(bool victory);
  bool isEnding() const { return ending_; }
  void UpdateMapAchievements(bool victory);
  void CountWeaponBullets();
  void ShowSettlementUI(bool victory);
  void Add1();  // the ad reward: coins of the pending reward doubled, once
  void Add2();  // the same for the second settlement panel: diamonds and coins
  // The reward of this settlement (after the panel showed).
  int settlementExp() const { return settlementExp_; }
  int settlementCoins() const { return settlementCoins_; }

  // Infection mode: turns a fallen human into an infected one. Only the infection mode acts on it.
  void InfectPlayer(IDamageable& target, int level, int cause);
  // Infection mode: a fallen soldier's body becomes an infected one of that level.
  void ConvertToBioInfected(IDamageable& target, int level);
  // A hunter (a hero soldier) fell.
  void OnHunterDeath(IDamageable& hunter);
  // Roguelike run's end panel.
  void ShowRoguelikeSettlementUI();

 private:
  void LoadSpawnPoints();
  static void ConnectLowerRooms();
  void ClearLastMatch();
  const std::vector<engine::Prefab>& AiWeaponList(const std::vector<engine::Prefab>* spawnPointWeapons) const;
  MatchAiWeapon* PlaceAiWeapon(engine::GameObject* hand, const MatchAI& ai,
                               const std::vector<engine::Prefab>* spawnPointWeapons);
  void PlacePlayer();
  void InitTeamEnemies(Team team, int count, Team listTeam);
  void ShowHud();
  void TickList(std::vector<engine::Ref<MatchAI>>& list, int& index);
  static void DropDead(std::vector<engine::Ref<MatchAI>>& list, int& index);
  static void RemoveFrom(std::vector<engine::Ref<MatchAI>>& list, int& index, MatchAI& ai);
  engine::Ref<engine::GameObject> PointNearHeldZone(Team team);
  void UpdateModeRules();
  void UpdateTeamBars();
  void UpdateTicketBars();
  void LeaveSkyView();
  void UpdateDMUI();
  engine::Routine SettlementRoutine(bool victory);
  engine::Routine OpenHudAfterDelay();
  int MatchScore() const { return matchScore ? matchScore() : 0; }

  int initPlayerCount_ = 0;
  bool open_ = false;
  bool hudShown_ = false;
  bool ending_ = false;
  bool skyView_ = false;
  double matchSeconds_ = 0;  // double: a float drifts by 0.01 s over a match of frame steps
  double pausedSeconds_ = 0;
  int aiIndex_ = 0;
  int dmzAiIndex_ = 0;
  size_t redPointIndex_ = 0;
  int blueRespawns_ = 0, redRespawns_ = 0;
  int blueTickets_ = 0, redTickets_ = 0;
  std::deque<GamePlayerData> playerData_;  // stable addresses: callers keep record pointers
  std::vector<engine::Ref<IDamageable>> deadAiForCleanup_;
  std::string lastDmTime_;
  int settlementExp_ = 0, settlementCoins_ = 0;
};
