// The player's fighter: creation and its statics, hits and the one death per life, the death road
// of each mode and the rewarded revive, score and HUD texts, the aimed container and the trigger
// contacts.
#include "player/player.h"

#include <any>
#include <functional>

#include "ai/bodies/ragdoll_controller.h"
#include "economy/achievement_manager.h"
#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "economy/roguelike_progress_manager.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/prefs.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "inventory/container_item.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/session/configuration.h"
#include "persistence/platform/example.h"
#include "player/mouse_cursor_manager.h"
#include "player/player_test_fixture.h"
#include "weapons/fp_weapon_controller.h"

using engine::Vector3;
using playertest::PlayerFixture;
namespace ps = player_settings;
using Mode = Game::GameMode;

namespace {

// Records the by-name calls its object receives.
class MessageLog : public engine::Component {
 public:
  std::vector<std::string> names;
  // Only the name is kept, in order of arrival, so a test can check both which calls came and how
  // many.
  bool OnMessage(std::string_view name, const std::any&) override {
    names.emplace_back(name);
    return true;
  }
};

// Puts the floor, the achievements, the match driver and the HUD into the scene before a player
// exists, because a player looks for them during its life. The player itself is left to each test,
// through Make, so that prefs, roles and scene objects can be prepared first.
class PlayerTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    achievements = &scene().CreateObject("Achievements").AddComponent<AchievementManager>();
    game = &scene().CreateObject("Game").AddComponent<Game>();
    hud = &scene().CreateObject("HUD").AddComponent<UiControl>();
  }
  // The player of a match in `mode`.
  Player& Make(Mode mode = Mode::Td) {
    // The mode has to be set before the spawn: what a player gets at creation, such as
    // regeneration, depends on it.
    game->gameMode = mode;
    rig = Spawn();
    return *rig.player;
  }
  engine::Text& Label(const char* name) {
    // One canvas serves all labels of a test; it is made by the first call.
    if (!canvas) canvas = &engine::UiFactory::CreateCanvas(scene(), "PlayerHud");
    return engine::UiFactory::CreateText(canvas->transform(), name, "");
  }
  int64_t Hidden(const char* id) const { return achievements->GetHiddenProgress(id); }
  void Kill(const char* sourceName = "Bullet", const FP_WeaponData* weapon = nullptr) {
    // Each call makes a new source object, since the achievements go by the source's name. The
    // 1000 damage is far above the 150 health of the strongest player here, so one hit is enough.
    auto& src = scene().CreateObject(sourceName);
    rig.damageable->TakeDamage(1000, weapon, nullptr, &src);
  }

  AchievementManager* achievements = nullptr;
  Game* game = nullptr;
  UiControl* hud = nullptr;
  engine::Canvas* canvas = nullptr;
  PlayerRig rig;
};

// ---------------------------------------------------------------------------------------------
// Creation

TEST_F(PlayerTest, CreatedWithItsDefaultsAndStatics) {
  Player& p = Make();
  EXPECT_EQ(p.respawnCount, 3);
  EXPECT_FLOAT_EQ(p.ExpMultiplier, 1);
  EXPECT_FLOAT_EQ(p.GoldMultiplier, 1);
  EXPECT_EQ(rig.body->name(), "Player");
  EXPECT_EQ(Player::instance, &p);
  EXPECT_EQ(Player::damageableStatic, rig.damageable);
  EXPECT_EQ(p.damageable.get(), rig.damageable);
  EXPECT_EQ(FP_Controller::instance, rig.controller);
  // The three statics must not outlive the body. They are read after a frame has run, so that the
  // destruction has taken effect.
  engine::Destroy(*rig.body);
  app.Step();
  EXPECT_EQ(Player::instance, nullptr);
  EXPECT_EQ(Player::damageableStatic, nullptr);
  EXPECT_EQ(FP_Controller::instance, nullptr);
}

TEST_F(PlayerTest, RegenerationFollowsTheMode) {
  const std::pair<Mode, bool> cases[] = {{Mode::Td, true},        {Mode::Dm, true},        {Mode::CapturePoint, true},
                                         {Mode::Zombie, false},   {Mode::freeCam, false},  {Mode::Roguelike, false}};
  for (auto [mode, regenerates] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    Make(mode);
    EXPECT_EQ(rig.damageable->needUpdate, regenerates);
    // The next case spawns at the same spot and takes over the same statics, so this player has to
    // be gone first.
    engine::Destroy(*rig.body);
    app.Step();
  }
}

TEST_F(PlayerTest, TheEquippedRoleRaisesHealthAndSpeed) {
  auto assault = std::make_shared<roleData>();
  assault->roleName = "突击兵";
  auto medic = std::make_shared<roleData>();
  medic->roleName = "医疗兵";
  medic->hpAdd = 50;
  medic->speedAdd = 0.1f;
  // The assault role stands first on purpose: it is the fallback for an unknown name, so a failed
  // lookup would give it instead of the medic and the test would notice.
  game->roles.roleDatas = {assault, medic};
  // Stored before Make, because the role's bonuses are already in the numbers checked right after
  // the spawn.
  engine::Prefs::SetString("RoleName", "医疗兵");
  Make();
  EXPECT_EQ(rig.player->currentRole, medic);
  // hpAdd is added to the base: 100 + 50 = 150, and the player starts with the raised maximum
  // full. speedAdd is a share instead: 0.1 makes the walking speed 1.1 times `walk`.
  EXPECT_FLOAT_EQ(rig.damageable->maxHealth, 150);
  EXPECT_FLOAT_EQ(rig.damageable->health, 150);
  EXPECT_NEAR(rig.controller->walkSpeed, rig.controller->walk * 1.1f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Hits and death

TEST_F(PlayerTest, DiesOncePerLife) {
  Player& p = Make(Mode::CapturePoint);  // no automatic revive
  rig.damageable->TakeDamage(30, nullptr, nullptr, nullptr);
  EXPECT_FALSE(p.over);
  EXPECT_TRUE(rig.controller->canControl);
  Kill();
  EXPECT_TRUE(p.over);
  EXPECT_EQ(p.deathCount(), 1);
  EXPECT_FALSE(rig.controller->canControl);
  // Both ways into death are called again on the dead player, a further hit and Die itself;
  // neither may count a second death.
  p.TakeDamage(nullptr, 0, nullptr, nullptr, 0, false);
  p.Die();
  EXPECT_EQ(p.deathCount(), 1);
}

TEST_F(PlayerTest, DeathHidesTheControlsAndPushesTheRagdoll) {
  Player& p = Make(Mode::CapturePoint);
  auto& headObject = scene().CreateObject("Head", &rig.body->transform());
  auto& head = headObject.AddComponent<IDamageable>();
  // The head passes its damage on to the player's own receiver through `root`; that is how a hit
  // on a body part ends the player's life.
  head.root = *rig.damageable;
  // The shot comes from z -10 and lands at z 0, so it travels toward +z, and the ragdoll's force
  // must have a positive z.
  head.SetHitPoint({0, 1.7f, 0}, {0, 1.7f, -10}, 5);
  ASSERT_TRUE(hud->controlsShown());
  head.TakeDamage(1000, nullptr, nullptr, nullptr, true);
  EXPECT_TRUE(p.over);
  EXPECT_FALSE(hud->controlsShown());
  const RagdollController* ragdoll = p.ragdollController.get();
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_EQ(ragdoll->lastPart(), "Head");
  EXPECT_GT(ragdoll->lastForce().z, 0) << "pushed along the shot";
}

TEST_F(PlayerTest, DeathAchievements) {
  struct Case {
    const char* name;
    Mode mode;
    const char* source;
    bool emptyWeapon;
    int64_t hidden67, hidden68;
  };
  // The source name is compared with its case, so "Pufpuf" earns nothing. Progress "68" needs both
  // the zombie mode and an empty weapon: 30 spare rounds withhold it, and so does another mode.
  const Case cases[] = {
      {"pufpuf", Mode::CapturePoint, "pufpuf", false, 1, 0},
      {"another source", Mode::CapturePoint, "Pufpuf", false, 0, 0},
      {"zombie, empty weapon", Mode::Zombie, "Zombie", true, 0, 1},
      {"zombie, ammunition left", Mode::Zombie, "Zombie", false, 0, 0},
      {"empty weapon outside zombie", Mode::Td, "Bullet", true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The counters live in the shared achievement manager and go on growing from case to case, so
    // each case compares the difference.
    const int64_t before67 = Hidden("67"), before68 = Hidden("68");
    LogCapture log;
    Make(k.mode);
    auto& set = rig.body->AddComponent<FP_WeaponController>();
    auto& weapon = rig.body->AddComponent<FP_Weapon>();
    // The magazine is empty in every case, so the spare rounds alone decide whether the weapon
    // counts as empty: 0 does, 30 does not.
    weapon.currentAmmo = 0;
    weapon.totalAmmo = k.emptyWeapon ? 0 : 30;
    set.currentWeapon = weapon;
    Kill(k.source);
    EXPECT_EQ(Hidden("67") - before67, k.hidden67);
    EXPECT_EQ(Hidden("68") - before68, k.hidden68);
    if (k.hidden67) {
      EXPECT_TRUE(log.Mentions("pufpuf"));
    }
    engine::Destroy(*rig.body);
    app.Step();
  }
}

TEST_F(PlayerTest, InfectionModeInfectsInsteadOfKilling) {
  // A human's killing hit hands the player to the infection: no death, no death road. Once
  // infected, the next killing hit is a death like any other.
  Player& p = Make(Mode::Biohazard);
  ASSERT_TRUE(hud->controlsShown());
  FP_WeaponData claw;  // uninfected fighters are hurt by melee blows only
  claw.weaponType = WeaponType::Melee;
  Kill("Zombie", &claw);
  EXPECT_FALSE(p.over);
  EXPECT_EQ(p.deathCount(), 0);
  EXPECT_TRUE(rig.controller->canControl);
  EXPECT_TRUE(hud->controlsShown());
  // The test sets the infected state itself and refills the health, so the second Kill is a
  // complete killing hit of its own. It carries no weapon data, which is enough once the player is
  // infected.
  rig.damageable->isBioInfected = true;
  rig.damageable->health = rig.damageable->maxHealth;
  Kill();
  EXPECT_TRUE(p.over);
  EXPECT_EQ(p.deathCount(), 1);
  EXPECT_FALSE(hud->controlsShown());
}

TEST_F(PlayerTest, TheReceiversStunReachesTheController) {
  LogCapture log;
  Make();
  // The stun is given to the damage receiver, not to the controller; the player stands between
  // them and passes it on.
  rig.damageable->Stun(1.5f);
  EXPECT_TRUE(log.Has("玩家被击晕"));
  EXPECT_TRUE(rig.controller->stunned());
}

TEST_F(PlayerTest, ToolInvincibleIgnoresHits) {
  Make();
  rig.damageable->toolInvincible = true;
  Kill();
  EXPECT_FALSE(rig.player->over);
  EXPECT_FLOAT_EQ(rig.damageable->health, rig.damageable->maxHealth);
}

// ---------------------------------------------------------------------------------------------
// Death road and revive

TEST_F(PlayerTest, TeamModesComeBackThroughRandomResurrection) {
  for (Mode mode : {Mode::Td, Mode::Dm, Mode::freeCam}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Set away from the spawn point at the origin, so that coming back here cannot be mistaken for
    // never having moved.
    game->transform().SetPosition({5, 0.02f, 5});  // where RandomResurrection sends the player
    Player& p = Make(mode);
    int respawns = 0;
    auto token = p.OnRespawn.Subscribe([&] { ++respawns; });
    // Taken as a baseline, so that only the flash of the comeback is counted.
    const int flashes = rig.damageable->flashCount();
    Kill();
    // Stops 0.1 s before the delay ends, when the player must still be dead; the 0.2 s step below
    // then ends 0.1 s after it.
    app.StepSeconds(ps::kRespawnDelay - 0.1);
    EXPECT_TRUE(p.over);
    app.StepSeconds(0.2);
    EXPECT_FALSE(p.over);
    EXPECT_FLOAT_EQ(rig.damageable->health, rig.damageable->maxHealth);
    EXPECT_NEAR(Flat(Feet(rig) - Vector3(5, 0, 5)), 0, 0.05f);
    EXPECT_TRUE(rig.controller->canControl);
    EXPECT_TRUE(hud->controlsShown());
    EXPECT_EQ(respawns, 1);
    EXPECT_EQ(rig.damageable->flashCount(), flashes + 1);
    // Four more seconds show that the delayed comeback runs once and is not repeated on a living
    // player.
    app.StepSeconds(4);
    EXPECT_EQ(respawns, 1);
    engine::Destroy(*rig.body);
    app.Step();
  }
}

TEST_F(PlayerTest, AMatchDriverMadeAfterThePlayerStillBringsItBack) {
  // The player spawns with no match driver in the scene, so it cannot rely on one remembered from
  // its creation; the driver has to be looked up when it is needed.
  engine::Destroy(game->gameObject());
  app.Step();
  rig = Spawn();
  // Replaces the fixture's pointer too, because the old driver has been destroyed.
  game = &scene().CreateObject("LateGame").AddComponent<Game>();
  game->transform().SetPosition({-5, 0.02f, 3});
  Kill();
  app.StepSeconds(ps::kRespawnDelay + 0.1);
  EXPECT_FALSE(rig.player->over);
  EXPECT_NEAR(Flat(Feet(rig) - Vector3(-5, 0, 3)), 0, 0.05f);
}

TEST_F(PlayerTest, CapturePointWaitsInTheSkyViewForItsButton) {
  auto& blue = scene().CreateObject("BluePoint");
  blue.transform().SetPosition({-6, 0.02f, 2});
  Game::bluePoints = {blue};
  Player& p = Make(Mode::CapturePoint);
  // Locked before the death, so that both the release for the sky view and the new lock after the
  // comeback are visible as changes.
  engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
  Kill();
  EXPECT_TRUE(game->inSkyView());
  EXPECT_FALSE(engine::Cursor::lockState() == engine::CursorLockMode::Locked) << "the button needs the pointer";
  // No timer brings the player back in this mode: after five seconds it is still dead.
  app.StepSeconds(5);
  EXPECT_TRUE(p.over);
  game->RandomResurrection();  // the sky view's button
  EXPECT_FALSE(p.over);
  EXPECT_FALSE(game->inSkyView());
  EXPECT_FLOAT_EQ(rig.damageable->health, rig.damageable->maxHealth);
  // The life is restored within the call above; the position is read after one more frame.
  app.Step();
  EXPECT_NEAR(Flat(Feet(rig) - Vector3(-6, 0, 2)), 0, 0.05f);
  EXPECT_TRUE(engine::Cursor::lockState() == engine::CursorLockMode::Locked);
  EXPECT_TRUE(rig.controller->canControl);
}

// Adds what the rewarded revive needs: a fake ad SDK that plays videos on command, the ad wrapper
// and the cursor manager.
class ReviveTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    auto fake = std::make_unique<engine::FakeAdSdk>();
    // Install takes over the ownership, so this plain pointer is the test's only handle on the
    // fake. It is valid until TearDown installs null.
    ads = fake.get();
    ads->ready = true;
    engine::AdSdk::Install(std::move(fake));
    scene().CreateObject("Ads").AddComponent<Example>();
    scene().CreateObject("Cursor").AddComponent<MouseCursorManager>();
  }
  void TearDown() override { engine::AdSdk::Install(nullptr); }
  Player& MakeWithPanel(Mode mode) {
    Player& p = Make(mode);
    panel = &scene().CreateObject("RevivePanel");
    // Starts hidden, so that an active panel after a death was shown by that death.
    panel->SetActive(false);
    p.revivePanel = *panel;
    return p;
  }
  engine::FakeAdSdk* ads = nullptr;
  engine::GameObject* panel = nullptr;
};

TEST_F(ReviveTest, AVerifiedRewardRevivesOnce) {
  for (Mode mode : {Mode::Zombie, Mode::Roguelike}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Player& p = MakeWithPanel(mode);
    int respawns = 0;
    auto token = p.OnRespawn.Subscribe([&] { ++respawns; });
    Kill();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None) << "the panel takes the pointer";
    // Accepting only asks for the video. The revive happens when WatchVideo delivers the reward,
    // so the player is checked after that call.
    p.AcceptRevive();
    ASSERT_TRUE(ads->WatchVideo());
    EXPECT_FALSE(p.over);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_EQ(p.respawnCount, 2);
    EXPECT_FALSE(panel->activeSelf());
    p.ReviveReward(p.deathCount());  // the reward action run again
    // Accepting while alive must not cost a revive either: the count stays at 2, one below the
    // starting 3.
    p.AcceptRevive();
    EXPECT_EQ(p.respawnCount, 2);
    EXPECT_EQ(respawns, 1);
    engine::Destroy(*rig.body);
    app.StepSeconds(Example::kCooldownSeconds);  // the ad wrapper's cooldown after a video
  }
}

TEST_F(ReviveTest, AnUnverifiedRewardRevivesNothing) {
  Player& p = MakeWithPanel(Mode::Zombie);
  // With no ad ready, accepting leaves the player dead but the offer open, so it can be accepted
  // again once an ad is there.
  ads->ready = false;
  Kill();
  p.AcceptRevive();
  EXPECT_TRUE(p.over);
  ads->ready = true;
  p.AcceptRevive();
  ASSERT_TRUE(ads->WatchVideo(false));  // shown, reward not verified
  EXPECT_TRUE(p.over);
  EXPECT_EQ(p.respawnCount, 3);
}

TEST_F(ReviveTest, ARewardFromAnEarlierDeathDoesNotReviveTheNextOne) {
  Player& p = MakeWithPanel(Mode::Zombie);
  Kill();
  // The death count names the death a reward belongs to. Here the reward is for death 1 while the
  // player lies in death 2, so it must be ignored; the 2 revives left are from the first, valid
  // reward.
  const int firstDeath = p.deathCount();
  p.AcceptRevive();
  ASSERT_TRUE(ads->WatchVideo());
  Kill();
  p.ReviveReward(firstDeath);
  EXPECT_TRUE(p.over);
  EXPECT_EQ(p.respawnCount, 2);
}

TEST_F(ReviveTest, NoRevivesLeftOrDeclinedEndsTheRun) {
  LogCapture log;
  // Stands for a run in progress; the end of the run has to delete this key.
  engine::Prefs::SetString(RoguelikeProgressManager::kRunKey, "run");
  Player& p = MakeWithPanel(Mode::Roguelike);
  Kill();
  p.CancelRevive();
  EXPECT_FALSE(engine::Prefs::HasKey(RoguelikeProgressManager::kRunKey));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(log.Count("肉鸽结算"), 1);
  engine::Destroy(*rig.body);
  app.Step();

  // Cleared so that the single settlement counted below belongs to the second player.
  log.Clear();
  Player& q = MakeWithPanel(Mode::Roguelike);
  // With no revives left, the death itself ends the run: no panel is offered and CancelRevive is
  // not called.
  q.respawnCount = 0;
  Kill();
  EXPECT_FALSE(panel->activeSelf()) << "nothing left to offer";
  EXPECT_EQ(log.Count("肉鸽结算"), 1);
}

// ---------------------------------------------------------------------------------------------
// Score and HUD

TEST_F(PlayerTest, ScoreTextsAndBadge) {
  Player& p = Make();
  engine::Text& scoreText = Label("Score");
  engine::Text& addText = Label("ScoreAdd");
  auto& badge = scene().CreateObject("HeadShotBadge");
  badge.SetActive(false);
  p.scoreText = scoreText;
  p.scoreAddText = addText;
  p.headShotBadge = badge;
  struct Case {
    std::function<void()> call;
    int score;
    const char* added;
    bool badge;
  };
  // The rows build on each other and must run in this order: 0 + 10 = 10, then a headshot doubles
  // its 10 to 20 for a total of 30, then 30 + 15 = 45. The badge is still showing in the last row
  // because AddScore2 does not hide it.
  const Case cases[] = {
      {[&] { p.AddScore(10, false); }, 10, "+10", false},
      {[&] { p.AddScore(10, true); }, 30, "+20", true},
      {[&] { p.AddScore2(15); }, 45, "+15", true},
  };
  for (const Case& k : cases) {
    k.call();
    EXPECT_EQ(Player::score, k.score);
    EXPECT_EQ(addText.text(), k.added);
    EXPECT_EQ(scoreText.text(), std::to_string(k.score));
    EXPECT_EQ(badge.activeSelf(), k.badge);
  }
  Player::killCount = 4;
  Player::ClearScores();
  EXPECT_EQ(Player::score, 0);
  EXPECT_EQ(Player::killCount, 0);
  // Only the display is dropped; the points still count, from the cleared 0 to 5.
  p.scoreText = nullptr;
  p.AddScore2(5);  // a missing text is skipped
  EXPECT_EQ(Player::score, 5);
}

TEST_F(PlayerTest, InfectedLowHealthOverlay) {
  Player& p = Make();
  auto& overlay = scene().CreateObject("LowHealth");
  p.lowHealthOverlay = overlay;
  struct Case {
    bool infected;
    float health;
    bool shown;
  };
  // The limit is inclusive: 20 health shows the overlay and 21 does not. An uninfected player does
  // not get it even at 5.
  for (const Case& k : {Case{true, 20, true}, Case{true, 21, false}, Case{false, 5, false}}) {
    rig.damageable->isBioInfected = k.infected;
    rig.damageable->health = k.health;
    // Health was written straight into the field, so the HUD is refreshed by hand.
    p.UpdateHpUi();
    EXPECT_EQ(overlay.activeSelf(), k.shown) << k.health;
  }
}

TEST_F(PlayerTest, ChemicalSuitAndKits) {
  Player& p = Make();
  engine::Text& vest = Label("Vest");
  engine::Text& kits = Label("Kits");
  p.vestText = vest;
  p.healthSizeText = kits;
  p.bulletproofVest = 2;
  p.UpdateBulletproofVest();
  EXPECT_EQ(vest.text(), "防化服：2");
  // Using a suit takes one away and rewrites its text in the same call, here from 2 to 1.
  p.UseBulletproofVest();
  EXPECT_EQ(p.bulletproofVest, 1);
  EXPECT_EQ(vest.text(), "防化服：1");
  p.bulletproofVest = 0;
  p.UseBulletproofVest();
  EXPECT_EQ(p.bulletproofVest, 0) << "never below zero";
  p.AddHealthSize(3);
  EXPECT_EQ(p.healthSize, 3);
  EXPECT_EQ(kits.text(), "3");
}

TEST_F(PlayerTest, PickupSoundPlaysOnce) {
  Player& p = Make();
  // The clip lasts ten seconds, 80000 samples at 8000 per second, so a second voice would still be
  // playing and be counted.
  p.pickupSound = playertest::LongClip("pickup");
  p.PlayPickupSound();
  EXPECT_EQ(app.audio().CountPlaying("pickup"), 1);
}

// ---------------------------------------------------------------------------------------------
// The aimed container

TEST_F(PlayerTest, ContainerCheckTimingAndChanges) {
  auto& crate = Box("Crate", {0, 1.6f, 2.7f}, {0.6f, 0.6f, 0.6f});  // 2.4 m from the eye: within 3 m
  auto& item = crate.AddComponent<containerItem>();
  Player& p = Make();
  // Make() ran 5 frames (0.083 s); the first check is at 0.2 s.
  EXPECT_FALSE(item.isShown);
  // 0.083 + 0.1 = 0.183 s, still before the first check. The next 0.05 s brings it to 0.233 s,
  // just past it.
  app.StepSeconds(0.1);
  EXPECT_FALSE(item.isShown);
  app.StepSeconds(0.05);
  EXPECT_TRUE(item.isShown);
  EXPECT_EQ(p.aimedContainer(), &item);
  item.isShown = false;  // a Show while it stays would set it again
  app.StepSeconds(0.3);
  EXPECT_FALSE(item.isShown);
  item.isShown = true;
  // Turning round puts the crate out of view; the next check must hide it and forget it, within
  // 0.12 s.
  rig.look->SetYawPitch(180, 0);
  app.StepSeconds(0.12);
  EXPECT_FALSE(item.isShown);
  EXPECT_EQ(p.aimedContainer(), nullptr);
}

TEST_F(PlayerTest, ContainerBeyondReachIsNotAimed) {
  auto& crate = Box("Crate", {0, 1.6f, 3.8f}, {0.6f, 0.6f, 0.6f});  // 3.5 m away
  auto& item = crate.AddComponent<containerItem>();
  Make();
  // Well past the first check at 0.2 s, so the crate is left alone for its distance and not for
  // lack of time.
  app.StepSeconds(0.5);
  EXPECT_FALSE(item.isShown);
}

// ---------------------------------------------------------------------------------------------
// Trigger contacts

TEST_F(PlayerTest, ToolColliderGetsShow) {
  auto& tool = Box("Tool", {0, 1, 3}, {1, 2, 1});
  tool.SetTag("tool");
  // As a trigger the box does not block the player, who walks from z 0 into its near face at z
  // 2.5.
  tool.GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
  auto& messages = tool.AddComponent<MessageLog>();
  Make();
  input().PressKey(engine::KeyCode::W);
  app.StepSeconds(1);
  // The contact lasts many frames, yet exactly one call may arrive: Show is sent on entering, not
  // on every frame inside.
  ASSERT_EQ(messages.names.size(), 1u);
  EXPECT_EQ(messages.names[0], "Show");
}

// Lays a trigger volume under the whole floor and adds the setup and the map editor. The volume
// spans y -21 to -19 and reaches 100 m to each side against the floor's 40, so a fall over any
// edge ends in it.
class OverTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    auto& over = Box("OverVolume", {0, -20, 0}, {200, 2, 200});
    over.SetTag("Over");
    over.GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
    setup = &scene().CreateObject("configuration").AddComponent<configuration>();
    editor = &scene().CreateObject("Editor").AddComponent<SimpleVoxelUI>();
    ConnectEditorFlight(*editor);
  }
  // The player of a built map being edited: its controller may fly; the flight button's caption.
  void MakeEditing() {
    Make();
    rig.controller->enableObserverMode = true;
    caption = &Label("FlightCaption");
    rig.player->flightCaption = *caption;
  }
  // Walks off the floor's edge at +x and falls into the volume.
  void FallOff() {
    // 2.5 m from the edge at x 40; yaw 90 then faces the player toward +x.
    rig.controller->PlaceAt({37.5f, 0.02f, 0});
    rig.look->SetYawPitch(90, 0);
    app.StepSeconds(0.3);
    input().PressKey(engine::KeyCode::W);
    app.StepSeconds(1);  // past the edge at x 40
    // Released during the fall: a player put back near the edge and still facing it would
    // otherwise walk off again.
    input().ReleaseKey(engine::KeyCode::W);
    app.StepSeconds(2.5);
  }
  configuration* setup = nullptr;
  SimpleVoxelUI* editor = nullptr;
  engine::Text* caption = nullptr;
};

TEST_F(OverTest, FallingPutsThePlayerBackAndTheSecondFallWhileEditingFlies) {
  for (bool isPlayer : {true, false}) {
    SCOPED_TRACE(isPlayer);
    // Set before the player is made, and true comes first, so the pass that must not fly starts
    // with flight never switched on.
    setup->isPlayer = isPlayer;
    const int64_t before = Hidden("77");
    MakeEditing();
    FallOff();
    EXPECT_EQ(Hidden("77") - before, 1);
    EXPECT_GT(Feet(rig).y, -1) << "put back";
    EXPECT_LE(Feet(rig).x, 40 - ps::kSafeGroundMargin + 0.05f) << "a metre from the edge";
    EXPECT_FALSE(FP_Input::isObserverMode);
    // The same player falls again from the same spot; this second fall is what switches flight on
    // while editing. Each fall adds one to "77", flying or not.
    FallOff();
    EXPECT_EQ(Hidden("77") - before, 2);
    const bool flies = !isPlayer;  // only while the map is edited
    EXPECT_EQ(FP_Input::isObserverMode, flies);
    EXPECT_EQ(ObserverController::isObserving, flies);
    EXPECT_EQ(rig.controller->state == FP_Controller::MoveState::Flight, flies);
    // For a mere player the caption stays as Label made it, empty, since nothing switched the
    // flight.
    EXPECT_EQ(caption->text(), flies ? "飞行(开)" : "");
    if (flies) {  // the button again: flight off
      // The switch is a toggle: after the fall turned flight on, one press turns it off and
      // rewrites the caption.
      editor->SwitchObserverMode(nullptr);
      EXPECT_FALSE(FP_Input::isObserverMode);
      EXPECT_EQ(caption->text(), "飞行(关)");
    }
    // A new player is needed for the next pass, so that its first fall counts as a first one
    // again.
    engine::Destroy(*rig.body);
    app.Step();
  }
}

}  // namespace
