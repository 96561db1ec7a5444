// Life cycle, destruction, references, scene loads and by-name messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

using namespace engine;

namespace {

std::vector<std::string>* gCalls = nullptr;

struct Recorder : Component {
  std::string id;
  explicit Recorder(std::string i = "r") : id(std::move(i)) {}
  void Note(const char* what) { if (gCalls) gCalls->push_back(id + ":" + what); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    gCalls = &calls;
  }
  void TearDown() override { gCalls = nullptr; }
  void Frame(double dt = 1.0 / 60) { engine.StepFrame(dt); }
  std::vector<std::string> calls;
  Engine engine;
};

using LifeCycle = CoreFixture;

TEST_F(LifeCycle, AwakeEnableStartUpdateInOrderThenDisableDestroy) {
  auto& go = engine.scene().CreateObject("a");
  go.AddComponent<Recorder>();
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"}));
  calls.clear();
  Destroy(go);
  Frame();
  // A destroy request stops the per-frame calls at once; the hooks run at the end of the frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:OnDisable", "r:OnDestroy"}));
  calls.clear();
  Frame();
  EXPECT_TRUE(calls.empty());
}

TEST_F(LifeCycle, InactiveObjectWaitsForActivationAndStartsOnce) {
  auto& go = engine.scene().CreateObject("a");
  go.SetActive(false);
  go.AddComponent<Recorder>();
  Frame();
  EXPECT_TRUE(calls.empty());
  go.SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  Frame();
  go.SetActive(false);
  go.SetActive(true);
  Frame();
  std::vector<std::string> expect{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:LateUpdate",
                                  "r:OnDisable", "r:OnEnable", "r:Update", "r:LateUpdate"};
  EXPECT_EQ(calls, expect);
}

TEST_F(LifeCycle, ParentDeactivationReachesChildren) {
  auto& parent = engine.scene().CreateObject("p");
  auto& child = engine.scene().CreateObject("c", &parent.transform());
  child.AddComponent<Recorder>("c");
  Frame();
  calls.clear();
  parent.SetActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"c:OnDisable"}));
}

TEST_F(LifeCycle, DisabledComponentGetsNoUpdateButKeepsItsObject) {
  auto& go = engine.scene().CreateObject("a");
  auto& r = go.AddComponent<Recorder>();
  Frame();
  calls.clear();
  r.SetEnabled(false);
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"r:OnDisable"}));
}

TEST_F(LifeCycle, DestroyWithDelayWaitsForScaledTime) {
  auto& go = engine.scene().CreateObject("a");
  Ref<GameObject> ref = go;
  Destroy(go, 1.0f);
  for (int i = 0; i < 5; ++i) Frame(0.1);
  EXPECT_TRUE(ref.get());
  for (int i = 0; i < 6; ++i) Frame(0.1);
  EXPECT_FALSE(ref.get());
}

TEST_F(LifeCycle, RefEmptiesAtTheEndOfTheFrameAndChildrenGoToo) {
  auto& parent = engine.scene().CreateObject("p");
  auto& child = engine.scene().CreateObject("c", &parent.transform());
  auto& rc = child.AddComponent<Recorder>("c");
  Ref<Recorder> ref = rc;
  Ref<GameObject> childRef = child;
  Destroy(parent);
  EXPECT_TRUE(ref.get());  // deferred to the end of the frame
  Frame();
  EXPECT_FALSE(ref.get());
  EXPECT_FALSE(childRef.get());
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(LifeCycle, DestroyingAComponentKeepsTheObject) {
  auto& go = engine.scene().CreateObject("a");
  auto& r = go.AddComponent<Recorder>();
  Ref<Recorder> ref = r;
  Destroy(r);
  Frame();
  EXPECT_FALSE(ref.get());
  EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(engine.scene().objectCount(), 1u);
}

struct Spawner : Component {
  int updates = 0;
  void Update() override {
    if (updates++ == 0) gameObject().scene().CreateObject("spawned").AddComponent<Recorder>("s");
  }
};

TEST_F(LifeCycle, ComponentCreatedDuringUpdateStartsNextFrame) {
  engine.scene().CreateObject("a").AddComponent<Spawner>();
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"s:Awake", "s:OnEnable"}));
  calls.clear();
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"s:Start", "s:Update", "s:LateUpdate"}));
}

struct SelfDestroyOnAwake : Component {
  static inline SelfDestroyOnAwake* Instance = nullptr;
  void Awake() override { ClaimSingleton(this, Instance); }
  void OnDestroy() override { ReleaseSingleton(this, Instance); }
};

TEST_F(LifeCycle, SecondSingletonDestroysItsObjectAndTheFirstStays) {
  auto& a = engine.scene().CreateObject("a").AddComponent<SelfDestroyOnAwake>();
  auto& bObj = engine.scene().CreateObject("b");
  bObj.AddComponent<SelfDestroyOnAwake>();
  Ref<GameObject> b = bObj;
  Frame();
  EXPECT_EQ(SelfDestroyOnAwake::Instance, &a);
  EXPECT_FALSE(b.get());
  Destroy(a.gameObject());
  Frame();
  EXPECT_EQ(SelfDestroyOnAwake::Instance, nullptr);
}

using Scenes = CoreFixture;

TEST_F(Scenes, LoadKeepsOnlyPersistentObjectsAndRunsTheBuilder) {
  SceneManager::ClearTable();
  SceneManager::Register("one", 0, [](Scene& s) { s.CreateObject("fromOne"); });
  SceneManager::Register("two", 1, [](Scene& s) { s.CreateObject("fromTwo"); });
  ASSERT_TRUE(SceneManager::LoadScene("one"));
  Frame();
  auto& keep = engine.scene().CreateObject("keep");
  auto& keptChild = engine.scene().CreateObject("child", &keep.transform());
  DontDestroyOnLoad(keep);
  Ref<GameObject> childRef = keptChild;
  ASSERT_TRUE(SceneManager::LoadScene(1));
  EXPECT_NE(GameObject::Find("fromOne"), nullptr);  // loads at the end of the frame
  Frame();
  EXPECT_EQ(GameObject::Find("fromOne"), nullptr);
  EXPECT_NE(GameObject::Find("fromTwo"), nullptr);
  EXPECT_NE(GameObject::Find("keep"), nullptr);
  EXPECT_TRUE(childRef.get());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "two");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
  EXPECT_FALSE(SceneManager::LoadScene(42));
  EXPECT_FALSE(SceneManager::loadPending());
  SceneManager::ClearTable();
}

TEST_F(Scenes, FindByNamePathAndTag) {
  auto& a = engine.scene().CreateObject("Canvas");
  auto& b = engine.scene().CreateObject("Panel", &a.transform());
  auto& c = engine.scene().CreateObject("Button", &b.transform());
  c.SetTag("Respawn");
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), &c);
  EXPECT_EQ(GameObject::Find("Button"), &c);
  EXPECT_EQ(GameObject::FindWithTag("Respawn"), &c);
  b.SetActive(false);
  EXPECT_EQ(GameObject::Find("Button"), nullptr);  // inactive objects are not found
  EXPECT_EQ(a.transform().Find("Panel/Button"), &c.transform());
}

struct Receiver : Component {
  int got = -1;
  bool OnMessage(std::string_view name, const std::any& arg) override {
    if (name != "OnWeatherDropdownChanged") return false;
    got = std::any_cast<int>(arg);
    return true;
  }
};

TEST_F(Scenes, SendMessageReachesTheHandlerAndReportsAMissingOne) {
  auto& go = engine.scene().CreateObject("ui");
  auto& r = go.AddComponent<Receiver>();
  EXPECT_TRUE(go.SendMessage("OnWeatherDropdownChanged", 3, false));
  EXPECT_EQ(r.got, 3);
  EXPECT_FALSE(go.SendMessage("Nothing", {}, false));
}

TEST(TransformMath, WorldAndLocalAgreeThroughAHierarchy) {
  Engine engine;
  auto& p = engine.scene().CreateObject("p");
  auto& c = engine.scene().CreateObject("c", &p.transform());
  p.transform().SetPosition({10, 0, 0});
  p.transform().SetRotation(Quat::Euler(0, 90, 0));
  p.transform().SetLocalScale({2, 2, 2});
  c.transform().SetLocalPosition({0, 0, 1});
  // +Z of the parent is world +X after a 90 degree yaw; scale 2.
  Vector3 w = c.transform().position();
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  Vector3 back = p.transform().InverseTransformPoint(w);
  EXPECT_NEAR(back.z, 1, 1e-4);
  c.transform().SetParent(nullptr, true);
  EXPECT_NEAR(c.transform().position().x, 12, 1e-4);
  EXPECT_NEAR(c.transform().forward().x, 1, 1e-4);
}

TEST(TransformMath, EulerRoundTripsAndLookAtFacesTheTarget) {
  for (Vector3 e : {Vector3{10, 20, 30}, Vector3{350, 45, 0}, Vector3{0, 270, 15}, Vector3{80, 0, 0}}) {
    Quaternion q = Quat::Euler(e);
    Quaternion q2 = Quat::Euler(Quat::EulerAngles(q));
    EXPECT_LT(Quat::Angle(q, q2), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
  Engine engine;
  auto& go = engine.scene().CreateObject("cam");
  go.transform().SetPosition({1, 2, 3});
  go.transform().LookAt(Vector3{1, 2, 13});
  EXPECT_NEAR(go.transform().forward().z, 1, 1e-5);
  go.transform().LookAt(Vector3{11, 2, 3});
  EXPECT_NEAR(go.transform().forward().x, 1, 1e-5);
  EXPECT_NEAR(go.transform().up().y, 1, 1e-5);
}

}  // namespace
