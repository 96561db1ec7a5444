// The weapon in hand at close range, driven by the mouse: a blow strikes each enemy in its cone
// once, freezes the weapon's clip for real time and punches the zoom; walls take cuts; a special
// weapon throws its loaded grenade and loads the next from the reserve.
#include <gtest/gtest.h>

#include <memory>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "player/player_test_fixture.h"
#include "ui/hit_feedback.h"
#include "weapons/damage/au.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/knifet_hole_pool.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"

using playertest::PlayerFixture;

namespace {

// Counts the hits its receiver's root reports.
struct CountingOwner : IDamageOwner {
  // The receiver keeps a plain pointer to this counter, so a test reads the hits here after a blow
  // without asking the target itself.
  int hits = 0;
  float lastDamage = 0;
  bool lastHead = false;
  void TakeDamage(const FP_WeaponData*, float, IDamageable*, engine::GameObject*, float damage, bool isHead) override {
    ++hits;
    lastDamage = damage;
    lastHead = isHead;
  }
  DamageOwnerKind Kind() const override { return DamageOwnerKind::RangeTarget; }
};

class CloseRangeTest : public PlayerFixture {
 protected:
  // Everything is built by hand instead of through stored tabs. The closing frame runs with the
  // controller, the cut pool and the sound source already in place, before a test body begins.
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    cuts = &scene().CreateObject("Cuts").AddComponent<KnifetHolePool>();
    set->feedbackSource = scene().CreateObject("Sounds").AddComponent<engine::AudioSource>();
    set->hitSound = playertest::LongClip("hit");
    app.Step();
  }
  // Puts a freshly built weapon straight into currentWeapon, past the tabs and their switch lock.
  // The data must be attached before InitAmmo, because the ammunition counts come from it. Each
  // call makes a new object and leaves the one from an earlier call in the scene.
  FP_Weapon& Hold(WeaponType type, float fireRate, float damage = 50) {
    auto data = std::make_shared<FP_WeaponData>();
    data->weaponName = type == WeaponType::Melee ? "军用匕首" : "Grenade";
    data->weaponType = type;
    data->fireRate = fireRate;
    data->damage = damage;
    data->maxAmmo = type == WeaponType::Melee ? 0 : 1;
    // One loaded and two in reserve give a special weapon three throws in all. A melee weapon has
    // no rounds and must strike all the same.
    data->totalAmmo = type == WeaponType::Melee ? 0 : 2;
    auto& go = scene().CreateObject(data->weaponName);
    go.transform().SetParent(&rig.look->pitchNode->transform(), false);
    FP_Weapon& w = go.AddComponent<FP_Weapon>();
    w.weaponData = data;
    w.InitAmmo();
    auto& clip = go.AddComponent<engine::ClipPlayer>();
    // The clip loops and is played at once, so its speed can be read at any moment: 0 during a hit
    // pause, 1 otherwise.
    clip.AddClip(std::make_shared<engine::AnimationClip>("idle", 2.0f, true));
    clip.Play("idle");
    w.clips = clip;
    set->currentWeapon = w;
    weapon = &w;
    app.Step();
    return w;
  }
  // An enemy target standing at (x, 0, z) in front of the player.
  HumanoidBody& Target(float x, float z, IDamageable::Team team = IDamageable::Team::Red) {
    // Each Placed has its own allocation because the receiver stores the address of the owner
    // inside it. Held by value, the owners would move when the vector grows. The returned
    // reference lasts until targets is cleared.
    targets.push_back(std::make_unique<Placed>());
    Placed& p = *targets.back();
    p.body = CreateHumanoidBody(scene(), "Target", {x, 0, z});
    p.body.receiver->team = team;
    p.body.receiver->owner = &p.owner;
    return p.body;
  }
  // The index is the order of the Target calls, counted from the last clear.
  CountingOwner& OwnerOf(size_t i) { return targets[i]->owner; }
  // One click of a mouse button, one frame down.
  void Click(int button) {
    // A click costs two frames, one with the button down and one with it up, so a following check
    // sees the state a frame after the press.
    input().PressMouse(button);
    app.Step();
    input().ReleaseMouse(button);
    app.Step();
  }
  float ClipSpeed() const { return weapon->clips->GetSpeed("idle"); }

  struct Placed {
    HumanoidBody body;
    CountingOwner owner;
  };
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
  KnifetHolePool* cuts = nullptr;
  FP_Weapon* weapon = nullptr;
  std::vector<std::unique_ptr<Placed>> targets;
};

TEST_F(CloseRangeTest, ABlowStrikesEachEnemyInItsConeOnceAndFreezesTheClipOnce) {
  // The second pass runs at a tenth of the game speed. A pause counted in game time would pass at
  // scale 1 and fail here.
  for (float scale : {1.0f, 0.1f}) {
    SCOPED_TRACE(scale);
    targets.clear();
    // Targets of the first pass must go, or they would stand in the same places and take the
    // second pass's blow.
    for (auto* old : scene().FindObjectsOfType<IDamageable>())
      if (old->name() == "Target") engine::Destroy(old->gameObject());
    Hold(WeaponType::Melee, 0.5f, 40);
    // About 1.39 m away and 21 degrees off the forward axis. The target at (2.2, 0.3) is about 82
    // degrees off it.
    Target(-0.5f, 1.3f);                       // in the cone
    Target(0.5f, 1.3f);                        // in the cone
    Target(0, -1.5f);                          // behind
    Target(0, 4.5f);                           // beyond the reach
    Target(2.2f, 0.3f);                        // beside, out of the cone
    Target(0, 1.0f, IDamageable::Team::Blue);  // the player's own side
    app.Step();
    engine::Time::SetTimeScale(scale);
    input().PressMouse(0);
    // The blow lands in the frame of the press, so the counts are checked after this single step.
    app.Step();
    input().ReleaseMouse(0);
    EXPECT_EQ(OwnerOf(0).hits, 1);
    EXPECT_EQ(OwnerOf(1).hits, 1);
    for (size_t i = 2; i < targets.size(); ++i) EXPECT_EQ(OwnerOf(i).hits, 0) << "target " << i;
    EXPECT_EQ(weapon->shotCount, 1);

    EXPECT_FLOAT_EQ(ClipSpeed(), 0) << "frozen";
    app.Step(6, 1.0 / 60);  // 0.1 s of real time, 0.01 s of game time at scale 0.1
    EXPECT_FLOAT_EQ(ClipSpeed(), 0) << "still within 0.12 s";
    // Eight frames make 0.133 s of real time, past the 0.12 s pause. At scale 0.1 that is only
    // 0.0133 s of game time.
    app.Step(2, 1.0 / 60);
    EXPECT_FLOAT_EQ(ClipSpeed(), 1) << "back after 0.12 s of real time";
    // The time scale is global, so it goes back to 1 before the long wait and before any other
    // test.
    engine::Time::SetTimeScale(1);
    app.StepSeconds(1);
    // The hit clip is long enough to be still playing from the first pass, which is why the second
    // pass expects 2. Two enemies struck by one blow add one sound, not two.
    EXPECT_EQ(app.audio().CountPlaying("hit"), scale == 1 ? 1 : 2) << "one hit marker sound for the blow";
  }
}

TEST_F(CloseRangeTest, TheLightBlowPassesTheWeaponsDamageAndTheHeavyTwiceWithTwiceTheWait) {
  Hold(WeaponType::Melee, 0.4f, 55);
  Target(0, 1.2f);
  app.Step();
  struct Case {
    int button;
    float damage;  // what the receiver is handed before its part multiplier
    // With a fire rate of 0.4 the light blows fall at 0, 0.4 and 0.8 s, which makes 3. The heavy
    // blow waits 0.8 s, so only those at 0 and 0.8 s fit, which makes 2.
    int blowsInOneSecond;
  } cases[] = {{0, 55, 3}, {1, 110, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const int before = weapon->shotCount;
    // The target must outlive all the blows of a case. At 100000 a float still resolves steps of
    // about 0.008, just inside the 0.01 tolerance below.
    const float health = targets[0]->body.receiver->health = 100000;
    input().PressMouse(c.button);
    app.Step();
    const float firstDrop = health - targets[0]->body.receiver->health;
    // Which body part the blow meets is not fixed by the test, so the expected drop is worked out
    // from the multiplier of the part that was hit.
    IDamageable* part = targets[0]->body.receiver->lastHitPart.get();
    ASSERT_NE(part, nullptr);
    EXPECT_NEAR(firstDrop, c.damage * part->damageMultiplier, 0.01f);
    EXPECT_EQ(OwnerOf(0).lastHead, part->damageMultiplier >= 1.5f);
    // The press already used one frame of the second.
    app.StepSeconds(1 - 1.0 / 60);
    input().ReleaseMouse(c.button);
    app.Step();
    EXPECT_EQ(weapon->shotCount - before, c.blowsInOneSecond) << "held for a second";
    EXPECT_FALSE(weapon->isAim) << "a melee weapon never aims";
    // Lets the wait of the last blow run out, so the next case's first blow is not held back.
    app.StepSeconds(1);
  }
}

TEST_F(CloseRangeTest, TheZoomPunchNarrowsToNineTenthsOfTheStoredFovAndKeepsItsSpacing) {
  // The punch is measured from this stored value, so it is set before the weapon is made: 0.9 x 70
  // = 63.
  engine::Prefs::SetFloat("fov", 70);
  Hold(WeaponType::Melee, 0.5f);
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  weapon->PlayHitAnim();
  app.Step(2, 0.01);
  EXPECT_NEAR(cam->fieldOfView, 63, 0.05f) << "0.9 x 70 after 0.02 s";
  app.Step(3, 0.01);
  const float rising = cam->fieldOfView;
  EXPECT_GT(rising, 63);
  weapon->PlayHitAnim();  // 0.05 s after the first: ignored
  // A restarted punch would take the view back to about 63 in these two steps, below the value
  // kept in rising.
  app.Step(2, 0.01);
  EXPECT_GT(cam->fieldOfView, rising) << "the second punch did not restart";
  app.Step(25, 0.01);
  EXPECT_NEAR(cam->fieldOfView, 70, 0.05f) << "back after 0.28 s";
  weapon->PlayHitAnim();
  app.Step(2, 0.01);
  EXPECT_NEAR(cam->fieldOfView, 63, 0.05f) << "a punch after the spacing runs";
  // The key is stored outside the scene and would otherwise reach later tests.
  engine::Prefs::DeleteKey("fov");
}

TEST_F(CloseRangeTest, APauseDuringAPauseExtendsItAndRestoresTheFirstSpeed) {
  Hold(WeaponType::Melee, 0.5f);
  // A speed other than 1 tells a restored speed from a default one.
  weapon->clips->SetSpeed("idle", 1.5f);
  weapon->HitPause(0.12f);
  app.Step(5, 0.02);  // 0.1 s
  // Asked for at 0.1 s, this pause ends at 0.22 s, so the clip is still frozen at 0.2 s and runs
  // at 0.24 s. Were the speed saved again here, it would be 0 and the clip would stay frozen.
  weapon->HitPause(0.12f);
  EXPECT_FLOAT_EQ(ClipSpeed(), 0);
  app.Step(5, 0.02);  // 0.2 s: the first one's end has passed
  EXPECT_FLOAT_EQ(ClipSpeed(), 0) << "extended by the second";
  app.Step(2, 0.02);
  EXPECT_FLOAT_EQ(ClipSpeed(), 1.5f) << "never left frozen";
}

TEST_F(CloseRangeTest, OnlyLevelGeometryWithoutAReceiverTakesACut) {
  Hold(WeaponType::Melee, 0.2f);
  struct Case {
    const char* tag;
    bool receiver;
    bool cut;
  } cases[] = {{"map", false, true}, {"Untagged", false, true}, {"Player", false, false}, {"map", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.receiver ? " with a receiver" : ""));
    auto& wall = Box("Wall", {0, 1.5f, 1.5f}, {3, 3, 0.2f});
    wall.SetTag(c.tag);
    if (c.receiver) wall.AddComponent<IDamageable>().team = IDamageable::Team::Red;
    app.Step();
    // Each case compares against its own starting count, so marks left by earlier cases do not
    // matter.
    const size_t before = cuts->visibleCount(0);
    Click(0);
    EXPECT_EQ(cuts->visibleCount(0) - before, c.cut ? 1u : 0u);
    if (c.cut) {
      const BulletHole* mark = cuts->activeBulletHolesByType[0].back().get();
      EXPECT_EQ(mark->transform().parent(), &wall.transform());
      // The box is centred at z = 1.5 and 0.2 thick, so its near face lies at 1.5 - 0.1 = 1.4.
      EXPECT_NEAR(mark->transform().position().z, 1.4f, 0.01f) << "on the near face";
      EXPECT_FLOAT_EQ(ClipSpeed(), 0) << "a cut is a landed blow";
    }
    engine::Destroy(wall);
    // Outlasts both the 0.2 s wait and the 0.12 s freeze, so the blow into the air below starts
    // with the clip at full speed.
    app.StepSeconds(0.5);
  }
  Click(0);
  EXPECT_FLOAT_EQ(ClipSpeed(), 1) << "a blow into the air freezes nothing";

  // The cut is of the weapon's own mark type.
  cuts->templates.push_back(KnifeCutTemplate());
  // The same number picks the template and the group of marks, so the new cut is counted under 1
  // and not under 0.
  weapon->markType = 1;
  Box("Wall", {0, 1.5f, 1.5f}, {3, 3, 0.2f});
  app.StepSeconds(0.5);  // past the last blow's wait
  Click(0);
  EXPECT_EQ(cuts->visibleCount(1), 1u);
}

TEST_F(CloseRangeTest, AThrowSpendsTheLoadedGrenadeAndLoadsTheNextAfterTheFireInterval) {
  auto& marker = scene().CreateObject("BmobUi").AddComponent<BmobUi>();
  // Hidden first, so that finding it active later shows that the throw itself brought it up.
  marker.Hide();
  FP_Weapon& nade = Hold(WeaponType::Special, 1.0f);
  nade.grenadePrefab = HandGrenadeTemplate();
  auto& handNode = scene().CreateObject("Hand", &nade.transform());
  handNode.transform().SetLocalPosition({0.3f, -0.2f, 0.4f});
  nade.hand = handNode;
  ASSERT_EQ(nade.currentAmmo, 1);
  ASSERT_EQ(nade.totalAmmo, 2);

  Click(0);
  auto thrown = scene().FindObjectsOfType<GrenadeProjectile>();
  ASSERT_EQ(thrown.size(), 1u);
  GrenadeProjectile& g = *thrown.front();
  EXPECT_EQ(g.currentDamageable.get(), rig.damageable) << "thrown by the player";
  EXPECT_EQ(g.owner, &nade);
  EXPECT_TRUE(marker.gameObject().activeSelf());
  EXPECT_EQ(marker.target.get(), &g.gameObject());
  // The throw takes only the loaded grenade. The reserve stays at 2 until the fire interval has
  // passed and one moves over.
  EXPECT_EQ(nade.currentAmmo, 0);
  EXPECT_EQ(nade.shotCount, 1);

  Click(0);
  EXPECT_EQ(scene().FindObjectsOfType<GrenadeProjectile>().size(), 1u) << "nothing loaded yet";
  app.StepSeconds(1);
  EXPECT_EQ(nade.currentAmmo, 1);
  EXPECT_EQ(nade.totalAmmo, 1);
  // The second throw. The wait after it loads the last grenade and empties the reserve, so the
  // third throw is the last one possible: 1 loaded + 2 in reserve.
  Click(0);
  app.StepSeconds(1.1);
  Click(0);
  EXPECT_EQ(nade.shotCount, 3);
  EXPECT_EQ(nade.totalAmmo, 0);
  app.StepSeconds(1.1);
  Click(0);
  EXPECT_EQ(nade.shotCount, 3) << "none left";
  EXPECT_EQ(nade.currentAmmo, 0);
}

TEST_F(CloseRangeTest, AThrowLeavesTheHandAlongTheView) {
  FP_Weapon& nade = Hold(WeaponType::Special, 1.0f);
  nade.grenadePrefab = HandGrenadeTemplate();
  auto& handNode = scene().CreateObject("Hand", &nade.transform());
  handNode.transform().SetLocalPosition({0.3f, -0.2f, 0.4f});
  nade.hand = handNode;
  // Read before the throw, as the place the grenade should start from.
  const engine::Vector3 from = handNode.transform().position();
  const engine::Vector3 view = rig.look->pitchNode->transform().forward();
  // The origin passed in is the view's, not the hand's, so the position check below can only pass
  // if the throw starts from the hand node.
  ASSERT_TRUE(nade.Throw(rig.look->pitchNode->transform().position(), view));
  GrenadeProjectile& g = *scene().FindObjectsOfType<GrenadeProjectile>().front();
  EXPECT_NEAR(glm::length(g.transform().position() - from), 0, 1e-3f);
  // A dot product of 0.999 allows about 2.6 degrees between the two directions.
  EXPECT_GT(glm::dot(g.transform().forward(), view), 0.999f);
}

}  // namespace
