// The laser sight's beam and dot against the walls ahead, and the scope lens outside a match.
#include "weapons/laser.h"

#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "engine/render/render.h"
#include "player/player_test_fixture.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/modification/weapon_modification_system.h"
#include "weapons/scope_controller.h"

using playertest::PlayerFixture;

namespace {

// The sight stands at height 1 and looks along +z, with the beam as its child and the dot as a
// separate root object. The dot can therefore be placed in world space without following the
// sight.
class LaserTest : public PlayerFixture {
 protected:
  void SetUp() override {
    auto& sight = scene().CreateObject("LaserSight");
    sight.transform().SetPosition({0, 1, 0});
    beam = &scene().CreateObject("Beam", &sight.transform());
    beam->transform().SetLocalScale({0.01f, 0.02f, 1});
    dot = &scene().CreateObject("Dot");
    // Switched off before the laser's first frame, because the laser takes its idea of the dot's
    // state from the node when it starts.
    dot->SetActive(false);
    laser = &sight.AddComponent<Laser>();
    laser->laserBeam = *beam;
    laser->laserDotParent = *dot;
    // Runs the laser once with nothing ahead, so each test begins with the beam already at its
    // full 100.
    app.Step();
  }
  // The argument is the near face, the one the ray meets: the box is 1 deep and centred half a
  // unit further, so Wall(5) reaches from 5 to 6.
  engine::GameObject& Wall(float z) { return Box("Wall", {0, 1, z + 0.5f}, {4, 4, 1}); }
  float BeamLength() const { return beam->transform().localScale().z; }
  engine::GameObject* beam = nullptr;
  engine::GameObject* dot = nullptr;
  Laser* laser = nullptr;
};

TEST_F(LaserTest, OpenSkyShowsNoDotAndTheFullBeam) {
  EXPECT_FALSE(dot->activeSelf());
  EXPECT_FLOAT_EQ(BeamLength(), 100);
  EXPECT_EQ(beam->transform().localScale(), engine::Vector3(0.01f, 0.02f, 100)) << "x and y as authored";
}

TEST_F(LaserTest, TheBeamEndsAtTheWallAndChangesOnlyWhenTheWallMoves) {
  engine::GameObject& wall = Wall(5);
  app.Step(2);
  EXPECT_TRUE(dot->activeSelf());
  EXPECT_NEAR(BeamLength(), 5, 1e-4f);
  EXPECT_LT(glm::distance(dot->transform().position(), engine::Vector3(0, 1, 5)), 1e-4f);

  // What is already right is not written again: a beam length or a dot state changed behind the
  // laser's back stays while the wall stays.
  beam->transform().SetLocalScale({0.01f, 0.02f, 7});
  // The laser's cache still holds length 5 and a visible dot. The ray gives the same answer again,
  // so neither node is touched and both foreign values survive.
  dot->SetActive(false);
  app.Step(2);
  EXPECT_FLOAT_EQ(BeamLength(), 7);
  EXPECT_FALSE(dot->activeSelf());

  // Put back by hand: the laser believes the dot is on already and would not switch it on for the
  // moved wall.
  dot->SetActive(true);
  // This sets the box's centre, so the near face lands at 3.5 - 0.5 = 3, the length expected next.
  wall.transform().SetPosition({0, 1, 3.5f});
  app.Step(2);
  EXPECT_NEAR(BeamLength(), 3, 1e-4f) << "one rescale to the new wall";
  EXPECT_LT(glm::distance(dot->transform().position(), engine::Vector3(0, 1, 3)), 1e-4f);

  engine::Destroy(wall);
  app.Step(2);
  EXPECT_FALSE(dot->activeSelf());
  EXPECT_FLOAT_EQ(BeamLength(), 100);
}

// The value keeps its relative place between the two ranges. 15 is halfway from 10 to 20, so it
// lands halfway from 4 to 2, at 3; a reversed target range is fine. Nothing is clamped: -5 on 0 to
// 10 gives -0.5.
TEST(ScopeLens, RemapIsLinear) {
  struct Case {
    float value, oldMin, oldMax, newMin, newMax, result;
  } cases[] = {{5, 0, 10, 0, 1, 0.5f}, {0, -1, 1, 0, 100, 50}, {15, 10, 20, 4, 2, 3}, {-5, 0, 10, 0, 1, -0.5f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ScopeController::Remap(c.value, c.oldMin, c.oldMax, c.newMin, c.newMax), c.result);
}

TEST_F(LaserTest, WithoutAWeaponSetAScopeSetsOnlyItsReticle) {
  auto& tube = scene().CreateObject("Scope");
  auto& lens = tube.AddComponent<engine::MeshRenderer>();
  auto material = std::make_shared<engine::Material>();
  // The test keeps its own pointer to the material, so it can read back what the scope writes
  // through the renderer.
  lens.SetSharedMaterial(material);
  auto& scope = tube.AddComponent<ScopeController>();
  scope.LensRenderer = lens;
  scope.Magnification = 6;
  // A decoy: with no weapon set in the scene, the scope must not pick up and enable some unrelated
  // camera.
  auto& other = scene().CreateObject("SomeCamera").AddComponent<engine::Camera>();
  other.SetEnabled(false);
  scope.StartScope();  // a menu preview: no weapon set, no scope camera
  EXPECT_FLOAT_EQ(material->GetFloat(ScopeController::kReticleZoom), 6);
  EXPECT_FALSE(other.enabled());
  // Changed between the two calls so that the second check can only pass if StopScope writes the
  // reticle itself.
  scope.Magnification = 3;
  scope.StopScope();
  EXPECT_FLOAT_EQ(material->GetFloat(ScopeController::kReticleZoom), 3) << "the reticle set again";

  // In a match the scope camera opens at the scope's field of view and outlives StopScope.
  auto& set = scene().CreateObject("Weapons").AddComponent<FP_WeaponController>();
  auto& scopeCamera = scene().CreateObject("ScopeCamera").AddComponent<engine::Camera>();
  scopeCamera.SetEnabled(false);
  set.scopeCamera = scopeCamera;
  scope.fov = 12;
  // The scope was never handed the weapon set; that the set exists in the scene by now is enough
  // for it to reach the camera.
  scope.StartScope();
  EXPECT_TRUE(scopeCamera.enabled());
  EXPECT_FLOAT_EQ(scopeCamera.fieldOfView, 12);
  scope.StopScope();
  EXPECT_TRUE(scopeCamera.enabled()) << "the aiming code switches it off";
}

// A scope opens when the weapon has no attachment system, or when it is the one the system names.
// A lens that merely hangs below the gun does not count once a system is present.
TEST_F(LaserTest, AWeaponWithAnAttachmentSystemOpensOnlyTheScopeItFitted) {
  auto& set = scene().CreateObject("Weapons").AddComponent<FP_WeaponController>();
  auto& scopeCamera = scene().CreateObject("ScopeCamera").AddComponent<engine::Camera>();
  set.scopeCamera = scopeCamera;
  struct Case {
    const char* what;
    bool system, fitted;
    bool opens;
  } cases[] = {{"a fixed scope, no system", false, false, true},
               {"a hidden sight's lens under a system", true, false, false},
               {"the system's fitted sight", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& gun = scene().CreateObject("Gun");
    auto& weapon = gun.AddComponent<FP_Weapon>();
    auto& lens = scene().CreateObject("Lens", &gun.transform());
    auto& scope = lens.AddComponent<ScopeController>();
    // Inactive in all three cases, so the first one also shows that a fixed scope is found on an
    // inactive child.
    lens.SetActive(false);
    if (c.system) {
      weapon.modificationSystem = gun.AddComponent<WeaponModificationSystem>();
      if (c.fitted) weapon.modificationSystem->scopeController = scope;
    }
    // The camera is shared by the cases and an opened scope leaves it on, so it is switched off
    // before each Open.
    scopeCamera.SetEnabled(false);
    weapon.Open();
    EXPECT_EQ(scopeCamera.enabled(), c.opens);
    EXPECT_EQ(weapon.Scope() == &scope, c.opens);
    engine::Destroy(gun);
    app.Step();
  }
}

}  // namespace
