// Physics behaviour through the engine's frame loop: resting bodies, queries and masks, triggers,
// the collision matrix, the character controller, explosions, re-meshed chunk colliders, joints,
// wheels, and tearing things down in any order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"

using namespace engine;

namespace {

// The tests turn times into frame counts with this: Step(50) is one second, and a body at 4 m/s
// covers 0.08 m per frame.
constexpr double kFrame = 0.02;  // one fixed step per frame

// Each test gets its own world and engine, with an empty scene. SetUp makes the world current
// before installing it, so the static Physics calls and the components added later all meet the
// same one; Step then drives everything through the engine's frame loop, not by stepping the world
// directly.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time is static state shared by every test in the process, so it starts afresh here and frame
    // counts do not depend on which test ran before.
    Time::Reset();
    PhysicsWorld::SetCurrent(&world);
    PhysicsWorld::Install(engine);
  }
  void TearDown() override {
    // The engine is shut down while the world is still alive and current, so components leaving
    // the scene can still reach it. The current pointer is cleared last, since it would otherwise
    // point into a destroyed fixture.
    engine.Shutdown();
    PhysicsWorld::SetCurrent(nullptr);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine.StepFrame(kFrame);
  }
  Scene& scene() { return engine.scene(); }

  // The position is the box's centre and the size its full extents. There is no Rigidbody, so the
  // box is static until the caller adds one.
  GameObject& Box(const char* name, const Vector3& pos, const Vector3& size, int layer = 0) {
    auto& go = scene().CreateObject(name);
    go.SetLayer(layer);
    go.transform().SetPosition(pos);
    go.AddComponent<BoxCollider>().SetSize(size);
    return go;
  }
  // The box is 1 thick, so its centre goes half a unit below the wanted surface. It reaches 20
  // units each way from the origin, which bounds how far a test can move things before they fall
  // off.
  GameObject& Floor(float topY = 0, int layer = 0) { return Box("Floor", {0, topY - 0.5f, 0}, {40, 1, 40}, layer); }
  // The controller keeps its default dimensions. The tests count on a half height of 1: at rest
  // its position is 1 + skinWidth above the ground.
  CharacterController& Player(const Vector3& at) {
    auto& go = scene().CreateObject("Player");
    go.transform().SetPosition(at);
    return go.AddComponent<CharacterController>();
  }
  // SimpleMove each frame, as a player script would from Update.
  Vector3 Walk(CharacterController& cc, const Vector3& speed, int frames) {
    // One move comes before each step, so the distance asked for is speed x frames x 0.02: 4 m/s
    // over 80 frames is 6.4 m.
    for (int i = 0; i < frames; ++i) {
      cc.SimpleMove(speed);
      Step(1);
    }
    return cc.transform().position();
  }

  // A weightless arm at (0, 2, 0) on a joint (to `holder`, or the world) turning about X from -10 to
  // 30 degrees and about Z by 25 either way, locked otherwise.
  ConfigurableJoint& LimitedArm(Rigidbody* holder) {
    auto& arm = scene().CreateObject("Arm");
    arm.transform().SetPosition({0, 2, 0});
    arm.AddComponent<BoxCollider>().SetSize({0.2f, 1, 0.2f});
    // Without gravity only a drive, a limit or a velocity set by the test can turn the arm.
    arm.AddComponent<Rigidbody>().SetUseGravity(false);
    auto& joint = arm.AddComponent<ConfigurableJoint>();
    joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
    joint.angularXMotion = joint.angularZMotion = ConfigurableJointMotion::Limited;
    joint.angularYMotion = ConfigurableJointMotion::Locked;
    joint.lowAngularXLimit = -10;
    joint.highAngularXLimit = 30;
    joint.angularZLimit = 25;
    joint.SetConnectedBody(holder);
    // The motions and limits are plain fields, so this comes after the last of them is written. A
    // caller that changes more settings afterwards calls it again.
    joint.ApplySettings();
    return joint;
  }

  PhysicsWorld world;  // outlives the engine, which shuts it down
  Engine engine;
};

// Counts trigger calls on the object it sits on.
struct TriggerProbe : Component {
  int enters = 0, exits = 0;
  // Enter and exit both write it, so it names the partner of the latest call. It is a copy of the
  // name and stays readable after that object is destroyed.
  std::string lastOther;
  void OnTriggerEnter(Collider& other) override { ++enters; lastOther = other.gameObject().name(); }
  void OnTriggerExit(Collider& other) override { ++exits; lastOther = other.gameObject().name(); }
};

}  // namespace

// The drop from y 3 to 0.5 takes about 0.71 s, or 36 frames. Twenty frames catch the box in
// mid-air near y 2.2, and the next 200 leave some 3.7 s for it to settle and fall asleep.
TEST_F(PhysicsTest, DroppedBoxComesToRestOnTheFloor) {
  Floor();
  auto& crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
  auto& rb = crate.AddComponent<Rigidbody>();
  rb.SetMass(5);
  Step(20);
  EXPECT_LT(crate.transform().position().y, 2.9f) << "it falls";
  Step(200);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
  EXPECT_LT(glm::length(rb.velocity()), 0.05f);
  EXPECT_LT(Quat::Angle(crate.transform().rotation(), Quat::identity), 2.0f);
  EXPECT_TRUE(rb.IsSleeping()) << "a resting body goes to sleep";
}

// Nothing is stepped here: colliders have to answer queries as soon as they are added.
TEST_F(PhysicsTest, RaysReturnTheNearestHitAndHonourMasksAndTriggers) {
  Box("Near", {0, 0, 5}, {1, 1, 1}, 0);
  Box("Far", {0, 0, 10}, {1, 1, 1}, 8);
  // Zone is closer than both solid boxes, so it would win every unmasked ray if triggers counted.
  // UseGlobal leaves it out because the world's queriesHitTriggers starts as false.
  Box("Zone", {0, 0, 2}, {1, 1, 1}, 0).GetComponent<BoxCollider>()->SetIsTrigger(true);
  struct Case {
    const char* what;
    int mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // nullptr: no hit
    float distance;
  } cases[] = {
      {"nearest of two", Physics::AllLayers, QueryTriggerInteraction::UseGlobal, "Near", 4.5f},
      {"masked-out near layer", 1 << 8, QueryTriggerInteraction::UseGlobal, "Far", 9.5f},
      {"nothing in the mask", 1 << 3, QueryTriggerInteraction::UseGlobal, nullptr, 0},
      {"trigger asked for", Physics::AllLayers, QueryTriggerInteraction::Collide, "Zone", 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask, c.triggers);
    ASSERT_EQ(got, c.expected != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.gameObject()->name(), c.expected);
    // The boxes are 1 deep, so the face met lies half a unit before the centre: Near at z 5 is hit
    // at 4.5. With the ray starting at z 0, the distance and the hit's z are the same number.
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    // The normal points out of the face towards the ray's origin, against the direction of travel.
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  }
  // The first solid face is at 4.5, so a limit of 4 ends before it. Zone at 1.5 is passed because
  // triggers are not asked for.
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.0f)) << "max distance stops short";

  // Starting at z -20 the faces are 21.5, 24.5 and 29.5 away, so the order expected is Zone, Near,
  // Far, which differs from the order the boxes were created in.
  auto all = Physics::RaycastAll({0, 0, -20}, {0, 0, 1}, 100, Physics::AllLayers, QueryTriggerInteraction::Collide);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].gameObject()->name(), "Zone");
  EXPECT_EQ(all[1].gameObject()->name(), "Near");
  EXPECT_EQ(all[2].gameObject()->name(), "Far");
  EXPECT_LT(all[0].distance, all[1].distance);
  EXPECT_LT(all[1].distance, all[2].distance);

  // Back along the same line: RaycastAll sorts whatever order Bullet reports in.
  auto back = Physics::RaycastAll({0, 0, 20}, {0, 0, -1});
  // Triggers are not asked for this time, so Zone drops out and two hits remain. Far now comes
  // first, its back face at z 10.5 being 9.5 from the start.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].gameObject()->name(), "Far");

  // A linecast covers only the stretch between its two points: up to z 6 it crosses Near's face at
  // 4.5, up to z 4 it stops before it.
  EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}));
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}));
}

TEST_F(PhysicsTest, SphereQueriesSeeWhatTheyTouch) {
  Box("Wall", {0, 0, 5}, {4, 4, 1});
  Box("Post", {3, 0, 0}, {1, 1, 1}, 8);

  RaycastHit hit;
  // The distance is how far the sphere's centre travels, 4.5 - 0.5 = 4, while the hit point lies
  // on the wall itself at z 4.5.
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject()->name(), "Wall");
  EXPECT_NEAR(hit.distance, 4.0f, 0.02f) << "sphere surface meets the wall face at z 4.5";
  EXPECT_NEAR(hit.point.z, 4.5f, 0.02f);
  // The sweep runs along z 0 with half a unit to each side, so the wall, which starts at z 4.5,
  // stays clear of it.
  EXPECT_EQ(Physics::SphereCastAll({-10, 0, 0}, 0.5f, {1, 0, 0}, 30, Physics::AllLayers).size(), 1u) << "only the post";

  // The post's face is at z -0.5, 0.7 from this centre, so a radius of 0.8 just reaches it.
  auto near = Physics::OverlapSphere({3, 0, -1.2f}, 0.8f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject().name(), "Post");
  EXPECT_TRUE(Physics::OverlapSphere({3, 0, -1.2f}, 0.8f, 1 << 0).empty()) << "post is on layer 8";
  // At the origin the nearest surface is the post's at x 2.5, out of reach of radius 1. From z 3.8
  // the same radius reaches z 4.8, past the wall's face at 4.5.
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 1.0f));
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 3.8f}, 1.0f));
}

// A standing capsule meets a low bar its lower sphere reaches and passes over one it does not;
// a lying one is stopped by its end cap.
TEST_F(PhysicsTest, CapsuleCastSweepsTheWholeBody) {
  // The bar fills y 0 to 0.6 and its face is at z 4.75. A capsule whose lower centre is at y 0.5
  // meets it with the full radius, after 4.75 - 0.5 = 4.25.
  Box("LowBar", {0, 0.3f, 5}, {4, 0.6f, 0.5f});
  // Its underside is at y 3. The shorter capsule tops out at 1.5 + 0.5 = 2 and passes below; the
  // taller one has its upper centre at 3.5, level with the bar.
  Box("HighBar", {10, 3.5f, 5}, {4, 1, 0.5f});
  // The lying capsule's front centre starts at z 1, so its cap begins at 1.5 and meets this face
  // at 4.75 after 3.25.
  Box("Side", {-10, 1, 5}, {0.5f, 2, 0.5f}, 8);
  struct Case {
    Vector3 p1, p2;
    int mask;
    bool hits;
    float distance;
  };
  const Case cases[] = {
      {{0, 0.5f, 0}, {0, 1.5f, 0}, Physics::AllLayers, true, 4.25f},     // its lower sphere meets the bar
      {{10, 0.5f, 0}, {10, 1.5f, 0}, Physics::AllLayers, false, 0},      // it passes under the high bar
      {{10, 1.5f, 0}, {10, 3.5f, 0}, Physics::AllLayers, true, 4.25f},   // taller: its top meets it
      {{-10, 1, -1}, {-10, 1, 1}, Physics::AllLayers, true, 3.25f},       // lying along z: the cap leads
      {{-10, 1, -1}, {-10, 1, 1}, 1 << 0, false, 0},                      // the post is on layer 8
  };
  for (const Case& c : cases) {
    // Labels a case by its numbers: 1003.5 is the capsule at x 10 whose upper centre is at y 3.5.
    SCOPED_TRACE(c.p1.x * 100 + c.p2.y);
    RaycastHit hit;
    const bool hits = Physics::CapsuleCast(c.p1, c.p2, 0.5f, {0, 0, 1}, hit, 20, c.mask);
    EXPECT_EQ(hits, c.hits);
    // Distances are compared only when a hit was both expected and found; a wrong hit or miss is
    // already reported by the line above.
    if (hits && c.hits) EXPECT_NEAR(hit.distance, c.distance, 0.03f);
  }
}

TEST_F(PhysicsTest, OverlapSphereNonAllocFillsTheCallersBuffer) {
  // The four centres are at x -1.5, -0.5, 0.5 and 1.5, all well inside the radius of 2.5. With
  // Other on layer 8 that makes five without a mask and four on layer 0, and Far is never reached.
  for (int i = 0; i < 4; ++i) Box("Near", {static_cast<float>(i) - 1.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
  Box("Far", {10, 0, 0}, {1, 1, 1});
  Box("Other", {0, 0, 1}, {0.5f, 0.5f, 0.5f}, 8);
  Collider* buffer[10] = {};
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2.5f, buffer, 10), 5);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2.5f, buffer, 10, 1 << 0), 4);
  // The masked call before this wrote the buffer again from the start, so its first four entries
  // are the layer 0 boxes, in whatever order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[i]->gameObject().name(), "Near");
  Collider* two[2] = {};
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2.5f, two, 2), 2) << "the rest are dropped";
  // A null buffer gives 0 whatever capacity is claimed, and a radius of zero finds nothing even
  // though boxes are near.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2.5f, nullptr, 10), 0);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0, buffer, 10), 0);
}

TEST_F(PhysicsTest, TriggerEntersOnceAndExitsOnceOnBothObjects) {
  auto& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone.GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto& zoneProbe = zone.AddComponent<TriggerProbe>();
  auto& zoneMuted = zone.AddComponent<TriggerProbe>();
  // This second probe sits on the same object as the first, so its silence can only come from
  // being disabled.
  zoneMuted.SetEnabled(false);

  auto& ball = scene().CreateObject("Ball");
  ball.transform().SetPosition({0, 0, -4});
  ball.AddComponent<SphereCollider>().SetRadius(0.25f);
  auto& rb = ball.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  // The ball is to touch the zone when its centre reaches z -1.25, after about 0.69 s, and to
  // leave it at z 1.25, after about 1.31 s. The check at 0.8 s falls between the two, the one at 2
  // s after both.
  rb.SetVelocity({0, 0, 4});
  auto& ballProbe = ball.AddComponent<TriggerProbe>();

  Step(40);  // 3.2 m: inside
  EXPECT_EQ(zoneProbe.enters, 1);
  EXPECT_EQ(ballProbe.enters, 1);
  EXPECT_EQ(zoneProbe.exits, 0);
  EXPECT_EQ(zoneProbe.lastOther, "Ball");
  EXPECT_EQ(ballProbe.lastOther, "Zone");
  Step(60);  // well past
  EXPECT_GT(ball.transform().position().z, 3.0f) << "a trigger does not stop the body";
  EXPECT_EQ(zoneProbe.enters, 1);
  EXPECT_EQ(zoneProbe.exits, 1);
  EXPECT_EQ(ballProbe.enters, 1);
  EXPECT_EQ(ballProbe.exits, 1);
  EXPECT_EQ(zoneMuted.enters + zoneMuted.exits, 0) << "disabled components hear nothing";
}

TEST_F(PhysicsTest, IgnoredLayerPairFallsThroughTheFloor) {
  struct Case {
    bool ignore;
    bool fallsThrough;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignore ? "ignored" : "colliding");
    // The pair is set as (8, 9) and read back as (9, 8): the matrix has to be symmetric whichever
    // layer is named first.
    Physics::IgnoreLayerCollision(8, 9, c.ignore);
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(9, 8), c.ignore);
    auto& floor = Floor(0, 8);
    auto& crate = Box("Crate", {0, 2, 0}, {1, 1, 1}, 9);
    crate.AddComponent<Rigidbody>();
    // Two seconds are far more than the 1.5 m drop to the floor needs. Unhindered, the crate falls
    // nearly 20 m in that time, so the -3 bound leaves no doubt.
    Step(100);
    float y = crate.transform().position().y;
    if (c.fallsThrough) EXPECT_LT(y, -3.0f);
    else EXPECT_NEAR(y, 0.5f, 0.05f);
    RaycastHit hit;
    // The ray ends at y -0.2, just under the floor's top, and its mask keeps the crate out. It has
    // to hit in both cases, since a query takes its layers from the mask alone.
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 10.2f, 1 << 8)) << "queries ignore the matrix";
    // Each case builds its own floor and crate, so the old ones go at once; a floor left behind
    // would overlap the next.
    scene().DestroyImmediate(floor);
    scene().DestroyImmediate(crate);
  }
}

TEST_F(PhysicsTest, ControllerClimbsLowStepsAndStopsAtHighOnes) {
  struct Case {
    float step;
    bool climbs;
  } cases[] = {{0.3f, true}, {0.6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    auto& floor = Floor();
    // The ledge spans x 3 to 9 and its centre is at half its height, so it stands on the floor
    // with its top at c.step.
    auto& ledge = Box("Ledge", {6, c.step * 0.5f, 0}, {6, c.step, 6});  // face at x 3
    auto& cc = Player({0, 1.1f, 0});
    // The offset of 0.4 lies between the two ledges tried, 0.3 and 0.6, so one is within reach and
    // the other is not.
    cc.SetStepOffset(0.4f);
    Vector3 p = Walk(cc, {4, 0, 0}, 80);  // 4 m/s for 1.6 s
    if (c.climbs) {
      // The player covers up to 6.4 m when nothing stops it, so passing x 5 means it went up the
      // face at x 3 and on along the top.
      EXPECT_GT(p.x, 5.0f);
      EXPECT_NEAR(p.y, c.step + 1.0f + cc.skinWidth(), 0.05f);
    } else {
      // The capsule's surface may touch the face but not enter it, so its centre stays at least
      // one radius back. The next check bounds the gap from the other side: no more than the skin
      // width and 2 cm.
      EXPECT_LE(p.x, 3.0f - cc.radius()) << "against the face, not on it";
      EXPECT_GT(p.x, 3.0f - cc.radius() - cc.skinWidth() - 0.02f);
      EXPECT_NEAR(p.y, 1.0f + cc.skinWidth(), 0.05f);
      EXPECT_TRUE(HasFlag(cc.collisionFlags(), CollisionFlags::Sides));
    }
    EXPECT_TRUE(cc.isGrounded());
    scene().DestroyImmediate(floor);
    scene().DestroyImmediate(ledge);
    scene().DestroyImmediate(cc.gameObject());
  }
}

TEST_F(PhysicsTest, ControllerSlidesAlongAWallAndIsGrounded) {
  Floor();
  Box("Wall", {2.5f, 1, 0}, {1, 2, 20});  // face at x 2
  auto& cc = Player({0, 1.5f, 0});
  auto& player = cc.gameObject();
  EXPECT_FALSE(cc.isGrounded());
  // Even at zero speed SimpleMove has to bring the player down from y 1.5, so 20 idle frames are
  // enough to land it.
  Walk(cc, {0, 0, 0}, 20);
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_NEAR(player.transform().position().y, 1.0f + cc.skinWidth(), 0.05f) << "capsule bottom on the floor";

  bool sawSides = false;
  // At 3 m/s the diagonal gives about 2.12 m/s along each axis. In 75 frames that is 3.18 m along
  // z, so a z above 3 later on means the wall took almost none of the sideways motion.
  const Vector3 diagonal = glm::normalize(Vector3(1, 0, 1)) * 3.0f;
  for (int i = 0; i < 75; ++i) {  // 4.5 m diagonally, into the wall after 1.5 m
    // Move takes this frame's displacement, not a speed, hence the factor kFrame. The small
    // downward part keeps the capsule pressed to the floor, and the flags are gathered over all
    // frames because one contact is enough.
    sawSides |= HasFlag(cc.Move(diagonal * static_cast<float>(kFrame) + Vector3(0, -0.01f, 0)), CollisionFlags::Sides);
    Step(1);
  }
  Vector3 p = player.transform().position();
  EXPECT_TRUE(sawSides);
  EXPECT_LE(p.x, 2.0f - cc.radius() + 0.01f) << "never into the wall";
  EXPECT_GT(p.x, 2.0f - cc.radius() - 0.15f) << "pressed against it";
  EXPECT_GT(p.z, 3.0f) << "kept sliding along it";
  EXPECT_TRUE(cc.isGrounded());

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(p + Vector3(-3, 0, 0), {1, 0, 0}, hit, 5));
  // The controller is itself a collider, so the hit names it directly. The ray starts 3 m to its
  // left and meets it before the wall.
  EXPECT_EQ(hit.collider, &cc) << "rays hit the controller";
  cc.SetEnabled(false);
  EXPECT_EQ(cc.Move({-1, 0, 0}), CollisionFlags::None);
  // The ray now stops 0.1 m short of the player's centre. It would have struck the capsule that
  // was there, and it is too short to reach the wall behind.
  EXPECT_FALSE(Physics::Raycast(p + Vector3(-3, 0, 0), {1, 0, 0}, hit, 2.9f)) << "disabled: not in the world";
}

TEST_F(PhysicsTest, ControllerWalksUpGentleSlopesOnly) {
  struct Case {
    float degrees;
    bool climbs;
  } cases[] = {{25, true}, {40, true}, {60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    auto& floor = Floor();
    // Over the ramp's 4 m run this is about 1.87 at 25 degrees, 3.36 at 40 and 6.93 at 60.
    const float rise = 4 * std::tan(c.degrees * Mathf::Deg2Rad);  // from x 2 to x 6
    auto& ramp = scene().CreateObject("Ramp");
    // Both triangles are wound so that their normals point up and back towards the player. The
    // quad is 6 wide around z 0, so the player cannot slip past its edge.
    ASSERT_TRUE(ramp.AddComponent<MeshCollider>().SetMesh(
        {{2, 0, -3}, {2, 0, 3}, {6, rise, 3}, {6, rise, -3}}, {0, 1, 2, 0, 2, 3}));
    auto& cc = Player({0, 1.1f, 0});
    Vector3 p = Walk(cc, {3, 0, 0}, 60);  // 3 m/s for 1.2 s
    if (c.climbs) {
      EXPECT_GT(p.x, 3.0f);
      // The ramp's height under the player is (x - 2) x tan(angle); with the half height of 1
      // added this is a lower bound for the centre, less 0.1 of tolerance. At x 3 on the 25 degree
      // ramp it is about 1.37.
      EXPECT_GT(p.y, 1.0f + (p.x - 2) * std::tan(c.degrees * Mathf::Deg2Rad) - 0.1f) << "on the ramp, not in it";
    } else {
      // The steep ramp begins at x 2, and without it the walk would end near x 3.6. Both bounds
      // are needed: the player must neither pass the foot nor be carried up the slope.
      EXPECT_LT(p.x, 2.3f);
      EXPECT_LT(p.y, 1.3f);
    }
    scene().DestroyImmediate(floor);
    scene().DestroyImmediate(ramp);
    scene().DestroyImmediate(cc.gameObject());
  }
}

TEST_F(PhysicsTest, ExplosionPushesNearerBodiesHarder) {
  // Makes a weightless sphere on the x axis with the default mass of 1, so an impulse reads
  // directly as a velocity.
  auto body = [&](const char* name, float x) -> Rigidbody& {
    auto& go = scene().CreateObject(name);
    go.transform().SetPosition({x, 0, 0});
    go.AddComponent<SphereCollider>().SetRadius(0.2f);
    auto& rb = go.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    return rb;
  };
  Rigidbody& near = body("Near", 2);
  Rigidbody& far = body("Far", -4);
  Rigidbody& outside = body("Outside", 12);
  for (Rigidbody* rb : {&near, &far, &outside}) rb->AddExplosionForce(10, {0, 0, 0}, 10, 0, ForceMode::Impulse);
  Step(1);
  EXPECT_GT(near.velocity().x, 0) << "away from the blast";
  EXPECT_LT(far.velocity().x, 0);
  // The push falls off linearly with the distance of the body's centre: 1 - 2/10 = 0.8 against 1 -
  // 4/10 = 0.6. Outside is at 12, beyond the radius of 10, and gets nothing.
  EXPECT_NEAR(glm::length(near.velocity()) / glm::length(far.velocity()), 0.8f / 0.6f, 0.02f);
  EXPECT_NEAR(glm::length(near.velocity()), 8.0f, 0.1f) << "10 x (1 - 2/10) / 1 kg";
  EXPECT_LT(glm::length(outside.velocity()), 1e-4f);

  Rigidbody& lifted = body("Lifted", 3);
  lifted.AddExplosionForce(10, {0, 0, 0}, 10, 3, ForceMode::Impulse);
  // There is no step between the call and this check: an impulse has to show in the velocity at
  // once.
  EXPECT_GT(lifted.velocity().y, 0.5f * lifted.velocity().x) << "upwards modifier lifts";
}

TEST_F(PhysicsTest, RemeshedChunkAnswersRaysAtItsNewSurface) {
  auto quad = [](float y) {
    return std::vector<Vector3>{{-5, y, -5}, {5, y, -5}, {5, y, 5}, {-5, y, 5}};
  };
  // Indices into the four corners, wound so that both triangles face up, towards the rays cast
  // from above.
  const std::vector<uint32_t> tris = {0, 2, 1, 0, 3, 2};
  auto& chunk = scene().CreateObject("Chunk");
  auto& mesh = chunk.AddComponent<MeshCollider>();
  ASSERT_TRUE(mesh.SetMesh(quad(0), tris));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, hit, 20));
  EXPECT_NEAR(hit.point.y, 0, 1e-4f);
  EXPECT_GE(hit.triangleIndex, 0);

  // The new quad is 2 higher, so the same ray now travels 10 - 2 = 8.
  ASSERT_TRUE(mesh.SetMesh(quad(2), tris));
  ASSERT_TRUE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, hit, 20)) << "no step needed";
  EXPECT_NEAR(hit.point.y, 2, 1e-4f);
  EXPECT_NEAR(hit.distance, 8, 1e-4f);
  EXPECT_EQ(hit.collider, &mesh);

  // Where these meshes use good corners they lie at y 5. If one were taken by mistake the ray
  // would no longer meet the surface at y 2, so the checks below can tell a refused mesh from an
  // accepted one.
  struct Bad {
    const char* what;
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
  } bad[] = {{"index out of range", quad(5), {0, 1, 9}},
             {"not whole triangles", quad(5), {0, 1}},
             {"not finite", {{0, NAN, 0}, {1, 5, 0}, {0, 5, 1}}, {0, 1, 2}}};
  for (auto& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(mesh.SetMesh(b.positions, b.indices));
    ASSERT_TRUE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, hit, 20));
    EXPECT_NEAR(hit.point.y, 2, 1e-4f) << "the old mesh stays";
  }
  mesh.ClearMesh();
  EXPECT_FALSE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, hit, 20));
}

TEST_F(PhysicsTest, CompoundBodyTakesItsChildColliders) {
  Floor();
  auto& cart = scene().CreateObject("Cart");
  cart.transform().SetPosition({0, 3, 0});
  // The body comes before any collider, so it starts out empty and has to take in each part as it
  // is added below.
  auto& rb = cart.AddComponent<Rigidbody>();
  auto& wheelA = scene().CreateObject("PartA", &cart.transform());
  wheelA.transform().SetLocalPosition({-1, 0, 0});
  wheelA.AddComponent<BoxCollider>();
  auto& wheelB = scene().CreateObject("PartB", &cart.transform());
  wheelB.transform().SetLocalPosition({1, 0, 0});
  wheelB.AddComponent<BoxCollider>();
  EXPECT_EQ(wheelA.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
  // Two equal boxes at x -1 and 1 balance at 0, although neither of them sits on the body's own
  // object.
  EXPECT_NEAR(rb.worldCenterOfMass().x, 0, 1e-4f) << "between the two parts";
  Step(150);
  EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(wheelB.transform().position().x, 1.0f, 0.05f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit, 10));
  EXPECT_EQ(hit.gameObject(), &wheelB) << "hits name the child collider";
  EXPECT_EQ(hit.rigidbody(), &rb);

  // Child 0 is PartA, the first created. It leaves the live compound at once, while the body's own
  // Destroy is deferred until the following step; PartB and its collider must outlive both.
  scene().DestroyImmediate(rb.gameObject().transform().GetChild(0)->gameObject());
  Destroy(rb);
  Step(1);
  EXPECT_EQ(wheelB.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr) << "static once the body goes";
}

TEST_F(PhysicsTest, SlerpDriveTurnsAJointedBodyToItsTarget) {
  auto& arm = scene().CreateObject("Arm");
  arm.transform().SetPosition({0, 2, 0});
  arm.AddComponent<BoxCollider>().SetSize({0.2f, 1, 0.2f});
  auto& rb = arm.AddComponent<Rigidbody>();
  // No connected body is set, so the arm is tied to the world. Gravity stays on here, which is why
  // the locked linear axes have to hold it at y 2.
  auto& joint = arm.AddComponent<ConfigurableJoint>();
  joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
  joint.rotationDriveMode = RotationDriveMode::Slerp;
  joint.slerpDrive.positionSpring = 200;
  joint.slerpDrive.positionDamper = 5;
  joint.targetRotation = Quat::Euler(0, 30, 0);
  Step(150);
  EXPECT_TRUE(joint.isConnected());
  EXPECT_NEAR(arm.transform().position().y, 2.0f, 0.02f) << "locked joint holds it up";
  EXPECT_NEAR(Quat::Angle(arm.transform().rotation(), Quat::Euler(0, 30, 0)), 0.0f, 3.0f);
  EXPECT_LT(glm::length(rb.angularVelocity()), 0.1f);
  // Only the field is written, without ApplySettings: the target is picked up while stepping.
  joint.targetRotation = Quat::Euler(20, 0, 0);
  Step(150);
  EXPECT_NEAR(Quat::Angle(arm.transform().rotation(), Quat::Euler(20, 0, 0)), 0.0f, 3.0f);
}

// A target past a limit is driven to the limit and held there, not pressed against it without
// bound; a non-finite target keeps the last good one.
TEST_F(PhysicsTest, SlerpDriveTargetsAreClampedIntoTheJointLimits) {
  struct Case {
    const char* what;
    Vector3 targetEuler;
    Vector3 expectedEuler;
  };
  // The limits are X from -10 to 30, Z 25 either way and Y locked. A target of 80 about X must
  // therefore settle at 30, -80 at -10, -60 about Z at -25, and any turn about Y at 0.
  const Case cases[] = {
      {"inside the limit", {20, 0, 0}, {20, 0, 0}},
      {"past the high X limit", {80, 0, 0}, {30, 0, 0}},
      {"past the low X limit", {-80, 0, 0}, {-10, 0, 0}},
      {"on a locked axis", {0, 40, 0}, {0, 0, 0}},
      {"past the symmetric Z limit", {0, 0, -60}, {0, 0, -25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& holder = Box("Holder", {0, 3, 0}, {0.3f, 0.3f, 0.3f});
    // A kinematic holder does not give way to the drive's reaction, so the arm's world rotation
    // equals its rotation relative to the joint.
    holder.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& joint = LimitedArm(holder.GetComponent<Rigidbody>());
    auto& arm = joint.gameObject();
    auto& rb = *arm.GetComponent<Rigidbody>();
    joint.rotationDriveMode = RotationDriveMode::Slerp;
    joint.slerpDrive.positionSpring = 1000;
    joint.slerpDrive.positionDamper = 10;
    // LimitedArm already applied its settings, before the drive mode, spring and damper were set,
    // so they are applied again.
    joint.ApplySettings();
    joint.targetRotation = Quat::Euler(c.targetEuler);
    Step(100);
    EXPECT_NEAR(Quat::Angle(arm.transform().rotation(), Quat::Euler(c.expectedEuler)), 0.0f, 2.0f);
    EXPECT_LT(glm::length(rb.angularVelocity()), 0.1f) << "at rest at the clamp";
    // The first argument is w. The next steps must ignore this target and keep the arm where the
    // previous one put it.
    joint.targetRotation = Quaternion(std::nanf(""), 0, 0, 1);
    Step(50);
    EXPECT_NEAR(Quat::Angle(arm.transform().rotation(), Quat::Euler(c.expectedEuler)), 0.0f, 2.0f)
        << "a NaN target keeps the last one";
    scene().DestroyImmediate(arm);
    scene().DestroyImmediate(holder);
  }
}

// An uneven X range holds the body on each side at its own limit.
TEST_F(PhysicsTest, AnUnevenAngularXLimitStopsEachWayAtItsOwnEnd) {
  // At 2 rad/s the 30 degree end is reached after about 0.26 s and the 10 degree end after 0.09 s,
  // well inside the 1.2 s stepped. No drive is set, so the limit alone has to stop the arm and
  // keep it there.
  for (const auto& [spin, stop] : {std::pair{2.0f, 30.0f}, std::pair{-2.0f, -10.0f}}) {
    SCOPED_TRACE(spin);
    auto& arm = LimitedArm(nullptr).gameObject();
    arm.GetComponent<Rigidbody>()->SetAngularVelocity({spin, 0, 0});
    Step(60);
    EXPECT_NEAR(Quat::Angle(arm.transform().rotation(), Quat::Euler(stop, 0, 0)), 0.0f, 1.0f);
    scene().DestroyImmediate(arm);
  }
}

TEST_F(PhysicsTest, AJointTellsWhenItConnectsAndTakesThatPoseAsItsRest) {
  auto& parent = Box("Parent", {0, 2, 0}, {0.5f, 0.5f, 0.5f});
  auto& parentBody = parent.AddComponent<Rigidbody>();
  parentBody.SetIsKinematic(true);
  // With the other body disabled the joint has nothing to connect to yet, although
  // SetConnectedBody is called below.
  parentBody.SetEnabled(false);
  auto& child = Box("Child", {0, 1, 0}, {0.2f, 1, 0.2f});
  child.AddComponent<Rigidbody>().SetUseGravity(false);
  auto& joint = child.AddComponent<ConfigurableJoint>();
  joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
  joint.rotationDriveMode = RotationDriveMode::Slerp;
  joint.slerpDrive.positionSpring = 500;
  joint.slerpDrive.positionDamper = 10;
  std::vector<Quaternion> connectedAt;
  // The rotation is recorded inside the callback, so the test sees the pose at the very moment of
  // connecting, not the one after the step.
  joint.onConnected = [&](ConfigurableJoint& j) { connectedAt.push_back(j.transform().rotation()); };
  joint.SetConnectedBody(&parentBody);
  Step(2);
  EXPECT_FALSE(joint.isConnected());
  EXPECT_TRUE(connectedAt.empty()) << "not before the other body is in the world";

  // The child is turned after the joint was created but before it can connect, so the two possible
  // rest poses differ by 20 degrees.
  child.transform().SetRotation(Quat::Euler(0, 0, 20));
  parentBody.SetEnabled(true);
  Step(1);
  ASSERT_TRUE(joint.isConnected());
  // Exactly one call, and none from the steps during which the body was disabled.
  ASSERT_EQ(connectedAt.size(), 1u);
  EXPECT_NEAR(Quat::Angle(connectedAt[0], Quat::Euler(0, 0, 20)), 0.0f, 0.01f);
  Step(60);
  // The target rotation was never set. If identity meant the world's axes or the pose at creation,
  // the spring of 500 would pull the child back to 0 degrees.
  EXPECT_NEAR(Quat::Angle(child.transform().rotation(), Quat::Euler(0, 0, 20)), 0.0f, 1.0f)
      << "identity holds the pose of the connection";
}

TEST_F(PhysicsTest, BoneMapFindsHumanoidBonesByName) {
  auto& body = scene().CreateObject("Body");
  auto& hips = scene().CreateObject("Hips", &body.transform());
  auto& head = scene().CreateObject("Head", &hips.transform());
  // An inactive bone still has to be found, so MapByName is expected to count Head along with
  // Hips.
  head.SetActive(false);
  auto& map = body.AddComponent<BoneMap>();
  EXPECT_EQ(map.MapByName(), 2);
  EXPECT_EQ(map.GetBoneTransform(HumanBodyBones::Head), &head.transform());
  EXPECT_EQ(map.GetBoneTransform(HumanBodyBones::Hips), &hips.transform());
  EXPECT_EQ(map.GetBoneTransform(HumanBodyBones::Chest), nullptr);
  // The two name functions must undo each other, and this bone needs no object in the scene.
  EXPECT_EQ(HumanBoneFromName(HumanBoneName(HumanBodyBones::LeftHand)), HumanBodyBones::LeftHand);
  scene().DestroyImmediate(head);
  EXPECT_EQ(map.GetBoneTransform(HumanBodyBones::Head), nullptr) << "a destroyed bone reads as unmapped";
}

TEST_F(PhysicsTest, WheeledBodyRestsOnItsSuspensionDrivesAndBrakes) {
  Floor();
  auto& car = scene().CreateObject("Car");
  car.transform().SetPosition({0, 1.2f, 0});
  car.AddComponent<BoxCollider>().SetSize({1.6f, 0.4f, 3});
  auto& rb = car.AddComponent<Rigidbody>();
  rb.SetMass(1000);
  std::vector<WheelCollider*> wheels;
  for (Vector3 at : {Vector3(-0.8f, -0.3f, 1.2f), Vector3(0.8f, -0.3f, 1.2f), Vector3(-0.8f, -0.3f, -1.2f),
                     Vector3(0.8f, -0.3f, -1.2f)}) {
    auto& w = scene().CreateObject("Wheel", &car.transform());
    w.transform().SetLocalPosition(at);
    // Each wheel sits on a child object of the car and is added after the body; the pointers are
    // kept because torque is set on them later.
    wheels.push_back(&w.AddComponent<WheelCollider>());
    wheels.back()->radius = 0.35f;
  }
  Step(150);
  for (WheelCollider* w : wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    // The weight is 9810 N, so a quarter is about 2452 N, with 300 N allowed for uneven settling.
    EXPECT_NEAR(hit.force, 1000 * 9.81f / 4, 300.0f) << "each wheel carries a quarter";
  }
  // Rest: wheel centre above the floor by its radius, suspension near its target (half travel).
  Vector3 pos;
  Quaternion rot;
  wheels[0]->GetWorldPose(pos, rot);
  EXPECT_NEAR(pos.y, 0.35f, 0.03f);
  // Adds up from the floor: the wheel radius 0.35, the wheel's mount 0.3 below the car's origin,
  // and 0.15 of suspension.
  EXPECT_NEAR(car.transform().position().y, 0.35f + 0.3f + 0.15f, 0.06f);
  EXPECT_LT(glm::length(rb.velocity()), 0.05f);

  // A torque of 400 at radius 0.35 is about 1140 N per wheel, or some 4.6 m/s2 for the whole car.
  // Two seconds of it could give about 9 m/s, so the bound of 2 only asks for clear forward
  // motion.
  for (WheelCollider* w : wheels) w->motorTorque = 400;
  Step(100);
  float speed = rb.velocity().z;
  EXPECT_GT(speed, 2.0f) << "motor torque drives forward";
  EXPECT_LT(std::abs(rb.velocity().x), 0.2f);
  EXPECT_GT(wheels[0]->rpm(), 0);
  for (WheelCollider* w : wheels) {
    // The motor is switched off before braking, so the car is stopped by the brakes alone and no
    // drive works against them.
    w->motorTorque = 0;
    w->brakeTorque = 3000;
  }
  Step(100);
  EXPECT_LT(glm::length(rb.velocity()), 0.1f) << "brakes stop it";
}

// ---------------------------------------------------------------------------------------------
// Tear-down in any order

struct DestroyOtherOnEnter : Component {
  // The other object goes at once, in the middle of the trigger call, so whoever is delivering the
  // pair must cope with one side vanishing before its remaining listeners are called.
  void OnTriggerEnter(Collider& other) override { gameObject().scene().DestroyImmediate(other.gameObject()); }
};

struct DestroySelfInFixedUpdate : Component {
  int steps = 0;
  void FixedUpdate() override {
    // Destroying its own object ends this component too, so nothing may touch a member after the
    // call.
    if (++steps == 3) gameObject().scene().DestroyImmediate(gameObject());
  }
};

TEST_F(PhysicsTest, DestroyingObjectsBeforeDuringAndAfterSteppingIsSafe) {
  Floor();
  auto spawn = [&](const char* name, const Vector3& at) -> GameObject& {
    auto& go = Box(name, at, {1, 1, 1});
    go.AddComponent<Rigidbody>();
    return go;
  };
  // Before any step, deferred and immediate.
  Destroy(spawn("DeferredBeforeStep", {0, 2, 0}));
  // Neither object has been through a step yet: this one leaves at once, the one above waits for
  // the end of its deferral.
  scene().DestroyImmediate(spawn("ImmediateBeforeStep", {2, 2, 0}));
  // During: from its own FixedUpdate, and from a trigger callback on the other object.
  spawn("SelfDestroyer", {4, 2, 0}).AddComponent<DestroySelfInFixedUpdate>();
  // The zone spans y -0.5 to 1.5, so it overlaps the floor as well. Both are static and must not
  // form a trigger pair: the floor has to survive, since it is looked up and dereferenced further
  // down.
  auto& killer = Box("Killer", {-4, 0.5f, 0}, {2, 2, 2});
  killer.GetComponent<BoxCollider>()->SetIsTrigger(true);
  killer.AddComponent<DestroyOtherOnEnter>();
  killer.AddComponent<TriggerProbe>();
  auto& victim = spawn("Victim", {-4, 3, 0});
  // With probes on both objects there are more listeners for this pair than the one that destroys
  // the victim. The victim needs about 0.45 s to fall the metre to the zone, within the 40 frames
  // that follow.
  victim.AddComponent<TriggerProbe>();
  Step(40);
  EXPECT_EQ(scene().FindObject("Victim"), nullptr);
  EXPECT_EQ(scene().FindObject("SelfDestroyer"), nullptr);
  // After: a resting body, its collider alone, then the floor under a sleeping body.
  auto& late = spawn("Late", {6, 2, 0});
  Step(60);
  // Only the collider goes, which leaves a live body without a solid shape for two steps before
  // the whole object is destroyed.
  Destroy(*late.GetComponent<BoxCollider>());
  Step(2);
  scene().DestroyImmediate(late);
  auto& sleeper = spawn("Sleeper", {8, 1, 0});
  Step(150);
  scene().DestroyImmediate(*scene().FindObject("Floor"));
  // One second of free fall is nearly 5 m. Had the sleeper not been woken when the floor left, it
  // would still hang at y 0.5.
  Step(50);
  EXPECT_LT(sleeper.transform().position().y, 0.0f) << "woken when its support went";
  scene().DestroyAll();
  Step(1);
  EXPECT_EQ(world.collisionObjectCount(), 0) << "nothing left in the world";
}

// This stands outside the fixture because the fixture fixes one order of destruction. Each block
// sets up its own world and ends the pieces in a different order.
TEST(PhysicsTeardown, EngineWorldAndSceneGoInAnyOrder) {
  Time::Reset();
  // The engine goes first, with live bodies in its scene.
  {
    PhysicsWorld world;
    PhysicsWorld::SetCurrent(&world);
    auto engine = std::make_unique<Engine>();
    PhysicsWorld::Install(*engine);
    auto& go = engine->scene().CreateObject("Crate");
    go.AddComponent<BoxCollider>();
    go.AddComponent<Rigidbody>();
    engine->StepFrame(kFrame);
    // The world is still alive and current here, so the scene's components can take their objects
    // out of it; the count below shows that none stayed behind.
    engine.reset();
    EXPECT_EQ(world.collisionObjectCount(), 0);
    PhysicsWorld::SetCurrent(nullptr);
  }
  // The world goes first: components left behind are out of any world and die quietly.
  {
    // A bare scene without an engine, so the world is stepped directly below and can be destroyed
    // before the scene.
    Scene scene;
    auto world = std::make_unique<PhysicsWorld>();
    PhysicsWorld::SetCurrent(world.get());
    auto& a = scene.CreateObject("A");
    a.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1});
    auto& b = scene.CreateObject("B");
    b.AddComponent<SphereCollider>();
    auto& rb = b.AddComponent<Rigidbody>();
    b.AddComponent<ConfigurableJoint>();
    auto& c = scene.CreateObject("C");
    c.AddComponent<CharacterController>();
    c.AddComponent<WheelCollider>();
    world->FixedStep(0.02f);
    // The world goes while every kind of physics component is still alive, so it has to detach
    // them itself; otherwise they would keep pointers into it.
    world.reset();
    EXPECT_EQ(rb.backing(), nullptr);
    EXPECT_EQ(c.GetComponent<CharacterController>()->Move({1, 0, 0}), CollisionFlags::None);
    // There is no result to check: with no backing the call simply has to return, and so does the
    // DestroyAll after it.
    rb.AddForce({0, 10, 0});
    scene.DestroyAll();
    PhysicsWorld::SetCurrent(nullptr);
  }
}
