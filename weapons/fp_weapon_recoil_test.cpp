// What a shot does to the view and the model (the kick, the camera shake, the developer's no
// recoil), and the current statistics a weapon with an attachment system reads.
#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "engine/core/random.h"
#include "engine/platform/prefs.h"
#include "player/player_test_fixture.h"
#include "ui/cam_shake.h"
#include "ui/shake.h"
#include "ui/ui_control.h"
#include "weapons/damage/au.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/modification/weapon_modification_system.h"

using playertest::PlayerFixture;

namespace {

// A rifle template with its attachment system, its own pool and a model node for the kick.
engine::GameObject& Rifle(engine::Scene& s, engine::Transform* parent) {
  auto& go = s.CreateObject("HK-416", parent);
  auto& w = go.AddComponent<FP_Weapon>();
  // SetWeaponData looks for this component on the weapon's own object when none is linked, so the
  // template does not have to connect the two.
  go.AddComponent<WeaponModificationSystem>();
  auto& pool = go.AddComponent<ProjectilePool>();
  pool.projectilePrefab = BulletTemplate();
  w.projectilePool = pool;
  s.CreateObject("Model", &go.transform());
  return go;
}

class WeaponRecoilTest : public PlayerFixture {
 protected:
  void SetUp() override {
    // The sideways kick is drawn at random. A fixed seed gives the same draws on each run.
    engine::Random::InitState(19);
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    data = std::make_shared<FP_WeaponData>();
    data->weaponName = "HK-416";
    data->weaponPrefab = Rifle;
    data->isAutomatic = false;
    // These values give a rise of 1.5 degrees from the hip and 1.5 + 1 = 2.5 when aimed, with at
    // most 0.4 degrees to either side.
    data->recoilVertical = 1.5f;
    data->recoilHorizontal = 0.4f;
    data->cameraRecoil = 1;
    data->moveSpeedDecay = 0.8f;
    set->weaponsData.weaponDatas = {data};
    shakeHolder = &scene().CreateObject("CamShake", &rig.camera->transform());
    // Two presets with different values. The weapon is set to index 1 further down, and Kick hands
    // that index to the shake.
    shakeHolder->AddComponent<CamShake>().ShakeDataSet = {{0.01f, 0.1f}, {0.02f, 0.2f}};
    ASSERT_TRUE(set->ReplaceCurrentWeapon("HK-416", true, nullptr));
    // Replacing the weapon of the current tab leaves nothing in hand, so the tab has to be
    // selected again, by force. The wait after it outlasts the 0.5 s switch lock, during which
    // input is held back.
    set->SwitchToTab(0, true);
    app.StepSeconds(0.6);
    weapon = set->currentWeapon.get();
    ASSERT_TRUE(weapon);
    // Must be linked before the first shot, because EaseKick records the model's rest pose the
    // first time it has a kick to ease.
    weapon->model = weapon->transform().Find("Model")->gameObject();
    weapon->shakePreset = 1;
  }
  void Shoot() {
    input().PressMouse(0);
    app.Step();
    input().ReleaseMouse(0);
    app.Step();
  }
  // A holder without the shake component counts as not shaking, so the check also works before any
  // shake has been started.
  bool Shaking() {
    const auto* s = shakeHolder->GetComponent<shake>();
    return s && s->shaking();
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
  std::shared_ptr<FP_WeaponData> data;
  FP_Weapon* weapon = nullptr;
  engine::GameObject* shakeHolder = nullptr;
};

TEST_F(WeaponRecoilTest, AShotKicksTheViewAndTheModelAndShakesTheCamera) {
  struct Case {
    const char* what;
    bool noRecoil, cameraShake, aimed;
    // Kick adds the camera recoil to the vertical recoil only while aiming.
    float up;  // degrees the view rises
    bool shakes;
  } cases[] = {
      {"hip fire", false, true, false, 1.5f, true},
      {"aimed adds the camera recoil", false, true, true, 2.5f, true},
      {"the shake setting off", false, false, false, 1.5f, false},
      {"no recoil: nothing at all", true, true, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set->noRecoil = c.noRecoil;
    // A static setting that outlives the fixture, so every case sets it. The last case leaves it
    // on.
    UiControl::cameraShake = c.cameraShake;
    set->longPress = true;
    if (c.aimed) {
      input().PressMouse(1);
      app.StepSeconds(0.3);
    }
    // Taken after the aim has settled, so only the shot's own kick is measured. Pitch falls as the
    // view rises, hence before minus after in the check.
    const float pitch = rig.look->pitch(), yaw = rig.look->yaw();
    const engine::Quaternion rest = weapon->model->transform().localRotation();
    Shoot();
    EXPECT_EQ(weapon->shotCount > 0, true);
    EXPECT_EQ(Shaking(), c.shakes);
    EXPECT_EQ(weapon->modelKick() != engine::Vector3(0), !c.noRecoil);
    EXPECT_EQ(engine::Quat::Angle(weapon->model->transform().localRotation(), rest) > 0.1f, !c.noRecoil);
    // The model's kick decays to rest in this second, while the view keeps its rise, since nothing
    // pulls it back.
    app.StepSeconds(1);
    EXPECT_NEAR(pitch - rig.look->pitch(), c.up, 1e-3f) << "the view stays up";
    EXPECT_LE(std::abs(rig.look->yaw() - yaw), 0.4f + 1e-4f);
    EXPECT_EQ(weapon->modelKick(), engine::Vector3(0)) << "eased back";
    EXPECT_LT(engine::Quat::Angle(weapon->model->transform().localRotation(), rest), 1e-2f);
    // Ends the aim of an aimed case. The wait lets it settle before the next case reads its
    // starting angles.
    input().ReleaseMouse(1);
    app.StepSeconds(0.3);
  }
}

TEST_F(WeaponRecoilTest, WithAnAttachmentSystemTheWeaponReadsItsCurrentValues) {
  const auto* m = weapon->modificationSystem.get();
  ASSERT_TRUE(m) << "taken from the weapon's own object";
  EXPECT_EQ(m->weaponData, data);
  struct Field {
    // With nothing fitted, each current value must equal its definition. The table copies the
    // numbers here, so the changes made further down do not touch it.
    const char* name;
    float current, definition;
  } fields[] = {
      {"damage", m->CurrentDamage, data->damage},
      {"followupMaxSpread", m->CurrentFollowupMaxSpread, data->followupMaxSpread},
      {"magazine", static_cast<float>(m->CurrentMagazineSize), static_cast<float>(data->maxAmmo)},
      {"reserve", static_cast<float>(m->CurrentMagazineTotal), static_cast<float>(data->totalAmmo)},
      {"moveSpeed", m->CurrentMoveSpeed, data->moveSpeedDecay},
      {"recoilVertical", m->CurrentRecoilVertical, data->recoilVertical},
      {"recoilHorizontal", m->CurrentRecoilHorizontal, data->recoilHorizontal},
      {"reloadSpeed", m->CurrentReloadSpeed, data->reloadSpeed},
      {"aimTransitionTime", m->CurrentAimTransitionTime, data->aimTransitionTime},
      {"zoomLevel", m->CurrentZoomLevel, data->zoomLevel},
  };
  for (const Field& f : fields) EXPECT_FLOAT_EQ(f.current, f.definition) << f.name;
  // The same address, not just equal numbers: SetWeaponData passes a pointer to the definition's
  // aim recoil, so the definition has to stay alive as long as it is in use.
  EXPECT_EQ(m->CurrentAimRecoil, &data->aimRecoil);
  EXPECT_EQ(m->CurrentAimOffsetPosition, data->aimOffsetPosition);
  EXPECT_TRUE(m->GetEquippedAttachments().empty());
  EXPECT_TRUE(m->GetDefaultAttachments().empty());
  const std::vector<std::string> names = {"红点", "消音器"};
  EXPECT_EQ(weapon->modificationSystem->EquipAttachmentsTemporarily(&names), 0);
  EXPECT_FLOAT_EQ(rig.controller->walkSpeed, rig.controller->walk * 0.8f) << "the move speed of the weapon in hand";

  // The weapon follows the system, not the definition.
  WeaponModificationSystem& sys = *weapon->modificationSystem;
  // Each number differs from its definition, so a weapon still reading the definition would fail
  // the checks below.
  sys.CurrentDamage = 47;
  sys.CurrentMagazineSize = 12;
  sys.CurrentMagazineTotal = 24;
  sys.CurrentReloadSpeed = 2;
  sys.CurrentRecoilVertical = 3;
  // The ammunition counts were taken from the earlier values and have to be read anew.
  weapon->InitAmmo();
  EXPECT_EQ(weapon->maxAmmo, 12);
  EXPECT_EQ(weapon->totalAmmo, 24);
  const float pitch = rig.look->pitch();
  Shoot();
  const ProjectilePool* pool = weapon->projectilePool.get();
  ASSERT_TRUE(pool);
  ASSERT_FALSE(pool->active().empty());
  EXPECT_FLOAT_EQ(pool->active().back()->damage, 47);
  app.StepSeconds(0.5);
  EXPECT_NEAR(pitch - rig.look->pitch(), 3, 1e-3f);
  const float before = weapon->ReloadDuration();
  sys.CurrentReloadSpeed = 1;
  // The duration is inversely proportional to the reload speed: going from 2 back to 1 doubles it.
  EXPECT_FLOAT_EQ(weapon->ReloadDuration(), before * 2);
}

TEST_F(WeaponRecoilTest, AnAttachmentsShotSoundAndAimRecoilReplaceTheDefinitions) {
  // The template carries no sound component, so one is added and linked here.
  auto& sounds = weapon->gameObject().AddComponent<au>();
  sounds.audioSource = weapon->gameObject().AddComponent<engine::AudioSource>();
  sounds.fireClip = playertest::LongClip("fire");
  weapon->audio = sounds;
  WeaponModificationSystem& sys = *weapon->modificationSystem;
  Shoot();
  EXPECT_EQ(app.audio().CountPlaying("fire"), 1) << "no attachment: the weapon's own";
  sys.CurrentShootSound = playertest::LongClip("suppressed");
  app.StepSeconds(0.2);
  Shoot();
  EXPECT_EQ(app.audio().CountPlaying("suppressed"), 1);
  // The first clip is long and still counts as playing. A second shot with the weapon's own sound
  // would make it 2.
  EXPECT_EQ(app.audio().CountPlaying("fire"), 1) << "only the first shot's";

  // A sight's aim recoil eases back at its own smoothness, not the definition's.
  const FP_WeaponRecoil sight{0, 0, 10, 1};
  // At the definition's smoothness of 18 the kick would fall to 10 x exp(-9), about 0.001, in half
  // a second. At the sight's 1 it is 10 x exp(-0.5), about 6.07, so the check for more than 5
  // tells them apart.
  data->aimRecoil = {0, 0, 10, 18};
  sys.CurrentAimRecoil = &sight;
  set->longPress = true;
  input().PressMouse(1);
  app.StepSeconds(0.4);
  // Without aiming, RecoilInUse would take the hip recoil and the sight would play no part.
  ASSERT_TRUE(weapon->isAim);
  Shoot();
  app.StepSeconds(0.5);
  EXPECT_GT(weapon->modelKick().z, 5) << "10 eased at 1 a second for half a second: about 6";
  input().ReleaseMouse(1);
}

TEST_F(WeaponRecoilTest, AReplacedWeaponTriesItsAttachmentsOnLater) {
  const std::string said = "为武器 HK-416 临时装备了 0 个配件";  // none can be fitted yet
  struct Case {
    std::vector<std::string> names;
    bool logs;
  } cases[] = {{{"红点", "消音器"}, true}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    // A fresh capture for each case, so the line logged by the first cannot satisfy or spoil the
    // second.
    LogCapture log;
    ASSERT_TRUE(set->ReplaceCurrentWeapon("HK-416", true, &c.names));
    app.StepSeconds(0.3);
    EXPECT_FALSE(log.Has(said));
    // Brings the wait to 0.5 s, past the try-on delay. The empty list takes the branch that fits
    // the defaults, and that branch writes no such line.
    app.StepSeconds(0.2);
    EXPECT_EQ(log.Has(said), c.logs);
  }
}

}  // namespace
