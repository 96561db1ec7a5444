// Marks on the level geometry: the visible budget with the oldest taken again, the placement flat
// on floors and walls, types without a template, the off switches, one pool per scene, and the
// way back to the pool.
#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "weapons/damage/bullet_hole_pool.h"
#include "weapons/damage/knifet_hole_pool.h"

namespace {

using engine::Vector3;

// Compares by the length of the difference. The tolerance is a tenth of the 0.001 surface offset,
// so a missing offset still fails.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(glm::length(a - b), 0, 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// Holds one scene with a cut pool already started. The step in the constructor runs the pool's
// Start, which queues 50 marks of type 0, and tests rely on that count. `knives` is a plain
// pointer and dangles once its object is destroyed.
class MarkPoolTest : public ::testing::Test {
 protected:
  MarkPoolTest() {
    knives = &app.scene().CreateObject("Cuts").AddComponent<KnifetHolePool>();
    app.Step();
  }
  engine::GameObject& Wall() { return app.scene().CreateObject("Wall"); }
  engine::HeadlessApp app;
  KnifetHolePool* knives = nullptr;
};

// Fifty cuts drain the queue and fill the visible list, so the 51st finds 50 visible against a
// budget of 50 and gets the front one back.
TEST_F(MarkPoolTest, TheMarkAfterTheBudgetIsTheOldestTakenFromItsPlace) {
  EXPECT_EQ(knives->queuedCount(0), 50u) << "type 0 is made ahead";
  auto& wall = Wall();
  std::vector<BulletHole*> marks;
  for (int i = 0; i < 50; ++i)
    marks.push_back(knives->CreateMeleeMark({0, 1, static_cast<float>(i)}, {-1, 0, 0}, 0, &wall.transform(), 0));
  ASSERT_EQ(knives->visibleCount(0), 50u);
  BulletHole* oldest = marks.front();
  BulletHole* again = knives->CreateMeleeMark({0, 2, 99}, {-1, 0, 0}, 0, &wall.transform(), 0);
  EXPECT_EQ(again, oldest);
  EXPECT_EQ(knives->visibleCount(0), 50u);
  EXPECT_NEAR(again->transform().position().z, 99, 1e-4f) << "it left its old place";
  EXPECT_EQ(knives->activeBulletHolesByType[0].back().get(), again) << "now the newest";
  EXPECT_EQ(knives->activeBulletHolesByType[0].front().get(), marks[1]);
  // Visible marks hang on the wall, so a child here would be one lying spare.
  EXPECT_EQ(knives->transform().childCount(), 0) << "no mark made beyond the budget";
}

// Up and right together fix the whole rotation, so two direction checks are enough. In the last
// row the floor's right {1,0,0}, turned 90 degrees about +y, becomes {0,0,-1}.
TEST_F(MarkPoolTest, AMarkLiesFlatOnTheSurfaceTurnedByTheBlowsAngle) {
  struct Case {
    const char* what;
    Vector3 normal;
    float angle;
    Vector3 right;  // the mark's local x
  } cases[] = {
      {"floor: world forward is the reference", {0, 1, 0}, 0, {1, 0, 0}},
      {"ceiling", {0, -1, 0}, 0, {-1, 0, 0}},
      {"wall facing +x: world up is the reference", {1, 0, 0}, 0, {0, 0, 1}},
      {"wall facing -z", {0, 0, -1}, 0, {1, 0, 0}},
      {"floor, a blow turned 90 degrees", {0, 1, 0}, 90, {0, 0, -1}},
  };
  auto& wall = Wall();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The surface right knows nothing of the blow's angle, so it is compared with the expected
    // local x only at angle 0.
    if (c.angle == 0) ExpectNear(HoleMarkPool::GetSurfaceRightVector(c.normal), c.right, "surface right");
    BulletHole* mark = knives->CreateMeleeMark({2, 3, 4}, c.normal, c.angle, &wall.transform(), 0);
    ASSERT_NE(mark, nullptr);
    const engine::Quaternion q = mark->transform().rotation();
    ExpectNear(q * engine::Vec3::up, c.normal, "local y is the normal");
    ExpectNear(q * engine::Vec3::right, c.right, "local x");
    ExpectNear(mark->transform().position(), Vector3(2, 3, 4) + c.normal * 0.001f, "just off the surface");
    EXPECT_EQ(mark->transform().parent(), &wall.transform());
    EXPECT_TRUE(mark->gameObject().activeSelf());
  }
}

// Entry 0 is empty, and 7 and -1 lie outside the two entries, so TemplateType gives 1 for both.
// The marks already queued under type 0 are not touched, so each of the first two requests makes a
// Gash.
TEST_F(MarkPoolTest, ATypeWithoutItsOwnTemplateFilesUnderTheFirstItUses) {
  int made = 0;
  engine::Prefab gash = [&made](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    ++made;
    return s.CreateObject("Gash", parent);  // no mark component: one is added
  };
  knives->templates = {nullptr, gash};
  auto& wall = Wall();
  for (int type : {7, -1}) {
    SCOPED_TRACE(type);
    BulletHole* mark = knives->CreateMeleeMark({0, 0, 0}, {0, 1, 0}, 0, &wall.transform(), type);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->type, 1);
    EXPECT_EQ(mark->gameObject().name(), "Gash");
    EXPECT_EQ(mark->knifetPool.get(), knives);
  }
  EXPECT_EQ(knives->visibleCount(1), 2u);
  EXPECT_EQ(knives->visibleCount(7), 0u);
  // Two are visible and 2 is not below 2, so the next request reuses the oldest and `made` stays
  // 2.
  knives->maxBulletHoles = 2;
  knives->CreateMeleeMark({0, 0, 0}, {0, 1, 0}, 0, &wall.transform(), 7);
  EXPECT_EQ(made, 2) << "the budget of the type the marks file under holds";

  knives->templates.clear();
  EXPECT_EQ(knives->GetBulletHole(5), nullptr) << "no templates, no mark";
}

// Either switch alone must stop the cut pool, through the melee call and the inherited one. A
// queue still at 50 shows that the refusal came before a mark was taken.
TEST_F(MarkPoolTest, WhileMarksAreOffNoneIsShownAndNoneTaken) {
  auto& holes = app.scene().CreateObject("Holes").AddComponent<BulletHolePool>();
  app.Step();
  auto& wall = Wall();
  struct Case {
    const char* what;
    bool cutsOff, holesOff;
  } cases[] = {{"the cuts' own switch", true, false}, {"the bullet holes' setting", false, true}};
  // Both switches are written in each round, so one round's setting does not carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    knives->disableBulletHoles = c.cutsOff;
    holes.disableBulletHoles = c.holesOff;
    EXPECT_EQ(knives->CreateMeleeMark({0, 0, 0}, {0, 1, 0}, 0, &wall.transform(), 0), nullptr);
    EXPECT_EQ(knives->CreateBulletHole({0, 0, 0}, {0, 1, 0}, &wall.transform()), nullptr);
    EXPECT_EQ(knives->visibleCount(0), 0u);
    EXPECT_EQ(knives->queuedCount(0), 50u) << "nothing taken";
  }
  EXPECT_EQ(holes.CreateBulletHole({0, 0, 0}, {0, 0, -1}, &wall.transform(), "default"), nullptr);
  EXPECT_EQ(holes.visibleCount(0), 0u);
  holes.disableBulletHoles = false;
  BulletHole* hole = holes.CreateBulletHole({0, 1, 5}, {0, 0, -1}, &wall.transform(), "default");
  ASSERT_NE(hole, nullptr);
  ExpectNear(hole->transform().rotation() * engine::Vec3::forward, {0, 0, 1}, "a hole looks into the surface");
  EXPECT_EQ(holes.queuedCount(0), 49u);
}

TEST_F(MarkPoolTest, OneCutPoolPerSceneAndNoStaleOneAfterIt) {
  auto& second = app.scene().CreateObject("MoreCuts");
  second.AddComponent<KnifetHolePool>();
  app.Step();
  EXPECT_EQ(app.scene().FindObject("MoreCuts"), nullptr) << "the second pool removed its object";
  EXPECT_EQ(KnifetHolePool::Instance, knives);
  engine::Destroy(knives->gameObject());
  // The step lets the destruction take effect; from here `knives` must not be followed.
  app.Step();
  EXPECT_EQ(KnifetHolePool::Instance, nullptr);
}

TEST_F(MarkPoolTest, MarksGoBackToThePoolWhenTheirTimeIsUpOrTheyAreCleared) {
  knives->bulletHoleLifetime = 1;
  auto& wall = Wall();
  BulletHole* early = knives->CreateMeleeMark({0, 0, 0}, {0, 1, 0}, 0, &wall.transform(), 0);
  app.StepSeconds(0.5);
  knives->CreateMeleeMark({0, 0, 1}, {0, 1, 0}, 0, &wall.transform(), 0);
  // At 1.1 s the first mark is past its 1 s life, while the second, placed at 0.5 s, has about 0.4
  // s left.
  app.StepSeconds(0.6);
  EXPECT_EQ(knives->visibleCount(0), 1u) << "the first one's second is up";
  EXPECT_FALSE(early->gameObject().activeSelf());
  EXPECT_EQ(early->transform().parent(), &knives->transform());

  knives->CreateMeleeMark({0, 0, 2}, {0, 1, 0}, 0, &wall.transform(), 0);
  // Two marks are out here, so 48 queued plus 2 returned make 50 again.
  knives->ClearAllBulletHoles();
  EXPECT_EQ(knives->visibleCount(0), 0u);
  EXPECT_EQ(knives->queuedCount(0), 50u);

  // A mark on an object that goes is gone with it; the pool carries on without it.
  BulletHole* onCrate = knives->CreateMeleeMark({0, 0, 0}, {0, 1, 0}, 0, &wall.transform(), 0);
  ASSERT_NE(onCrate, nullptr);
  engine::Destroy(wall);
  app.Step();
  // visibleCount skips dead references, so an entry left in the list does not count.
  EXPECT_EQ(knives->visibleCount(0), 0u);
  // With no parent given, the mark hangs on the pool itself.
  EXPECT_NE(knives->CreateMeleeMark({0, 0, 0}, {0, 1, 0}, 0, nullptr, 0), nullptr);
}

}  // namespace
