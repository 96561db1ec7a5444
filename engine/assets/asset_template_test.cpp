/*
 * Loads templates through real bundles and checks both the objects they build and the reasons they
 * are refused. The fixture registers a small component kind, Marker, whose check and attach use
 * the node paths and clips that a template names, so the registry is covered along the way. One
 * test follows a single template through building, sharing and both forms of unloading; the other
 * runs a table of broken templates, each against the same set of bad assets, and then accepts
 * templates that sit exactly on the limits.
 */
#include "engine/assets/asset_template.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/test_media.h"

namespace engine {
namespace {

// A component kind like the game's: a node path and a clip name that must resolve.
struct Marker : Component {
  // Filled in by attach with a node of the same instance, or null when the record names no target.
  GameObject* target = nullptr;
};

class AssetTemplateTest : public ::testing::Test {
 protected:
  // Registers the kind before each test. The registry is shared by the whole process, so the
  // destructor takes it out again and other tests do not find it.
  AssetTemplateTest() {
    TemplateComponentKind k;
    // Runs during Read, when no objects exist yet: a path is checked against the list of names and
    // a clip by loading it. Any failure to load the clip, such as one over the size cap, is
    // reported as "no clip".
    k.check = [](const Json& r, const TemplateLookup& lookup) {
      if (r.contains("target") && !lookup.hasNode(r["target"].get<std::string>())) return Status::Fail("no node " + r["target"].get<std::string>());
      if (r.contains("clip") && !lookup.bundle->LoadAudioClip(r["clip"].get<std::string>())) return Status::Fail("no clip");
      return Status::Ok();
    };
    // Runs during Instantiate, where nodeAt turns the path already checked into the object just
    // built.
    k.attach = [](GameObject& owner, const Json& r, const std::function<GameObject*(std::string_view)>& nodeAt) {
      owner.AddComponent<Marker>().target = r.contains("target") ? nodeAt(r["target"].get<std::string>()) : nullptr;
    };
    TemplateComponents::Register("Marker", k);
  }
  ~AssetTemplateTest() override { TemplateComponents::Unregister("Marker"); }

  static std::vector<uint8_t> Png(int w, int h) {
    Texture2D t(w, h);
    t.Fill(Color(0, 0, 1, 1));
    return t.EncodeToPNG();
  }

  HeadlessApp app;
};

// The root's Marker points to "Body/Mag", a node two levels down that is described later in the
// text. Paths start below the root, so "Rifle" is not part of it.
constexpr const char* kRifle = R"({
  "name": "Rifle", "components": [{"type": "Marker", "target": "Body/Mag", "clip": "bang"}],
  "children": [
    {"name": "Body", "position": [0, 0.1, 0.5], "rotation": [0, 90, 0], "mesh": "stock", "color": [1, 0, 0],
     "children": [{"name": "Mag", "mesh": {"box": [0.1, 0.3, 0.1]}, "texture": "skin", "scale": [2, 2, 2]}]},
    {"name": "Shake", "active": false, "animator": true}
  ]})";

TEST_F(AssetTemplateTest, BuildsTheTreeWithItsPosesMeshesAndColoursAndSharesTheMeshes) {
  AssetBundleWriter w;
  w.Add("rifle", AssetKind::Template, std::string_view(kRifle));
  w.Add("stock", AssetKind::Mesh, AssetBundleWriter::EncodeMesh(*Mesh::CreateBox({1, 1, 1})));
  w.Add("skin", AssetKind::Texture, Png(2, 2));
  w.Add("bang", AssetKind::AudioClip, testing_media::MakeWav(50, 8000));
  // The smallest useful template: one named node with no mesh, children or components.
  w.Add("empty", AssetKind::Template, std::string_view(R"({"name": "E"})"));
  auto bundle = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_TRUE(bundle) << bundle.error();
  auto rifle = (*bundle)->LoadTemplate("rifle");
  ASSERT_TRUE(rifle) << rifle.error();
  ASSERT_TRUE((*bundle)->LoadTemplate("empty"));

  GameObject& go = Instantiate((*rifle)->AsPrefab(), Vector3(5, 0, 0), Quat::identity);
  EXPECT_EQ(go.name(), "Rifle");
  EXPECT_EQ(go.transform().position(), Vector3(5, 0, 0));
  ASSERT_EQ(go.transform().childCount(), 2);
  GameObject& body = go.transform().GetChild(0)->gameObject();
  GameObject& shake = go.transform().GetChild(1)->gameObject();
  EXPECT_EQ(body.name(), "Body");
  EXPECT_EQ(body.transform().localPosition(), Vector3(0, 0.1f, 0.5f));
  // The angle is allowed a small error, unlike the position and scale, which are compared exactly.
  EXPECT_NEAR(body.transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(body.GetComponent<MeshRenderer>()->sharedMaterial()->color(), Color(1, 0, 0, 1));
  GameObject& mag = body.transform().GetChild(0)->gameObject();
  EXPECT_EQ(mag.transform().localScale(), Vector3(2, 2, 2));
  // 24 vertices are four for each of the box's six faces.
  EXPECT_EQ(mag.GetComponent<MeshFilter>()->sharedMesh->vertexCount(), 24);
  EXPECT_EQ(mag.GetComponent<MeshRenderer>()->sharedMaterial()->mainTexture()->width(), 2);
  EXPECT_FALSE(shake.activeSelf());
  EXPECT_NE(shake.GetComponent<Animator>(), nullptr);
  ASSERT_NE(go.GetComponent<Marker>(), nullptr);
  EXPECT_EQ(go.GetComponent<Marker>()->target, &mag) << "paths resolve inside the instance";

  // Unloading with false keeps the instance drawing the meshes it shares.
  MeshPtr stock = body.GetComponent<MeshFilter>()->sharedMesh;
  (*bundle)->Unload(false);
  // The pointer held in stock keeps the old mesh alive, so a new mesh can't land at the same
  // address and the comparison is reliable.
  EXPECT_NE((*bundle)->LoadMesh("stock")->get(), stock.get()) << "the bundle let go of its copy";
  EXPECT_EQ(body.GetComponent<MeshFilter>()->sharedMesh, stock);
  EXPECT_EQ(stock->vertexCount(), 24);
  app.Step();
  EXPECT_NE(GameObject::Find("Rifle"), nullptr);

  // Unloading with true destroys what was made since.
  auto again = (*bundle)->LoadTemplate("rifle");
  ASSERT_TRUE(again);
  Ref<GameObject> second = (*again)->Instantiate(app.scene());
  // Refers to the instance built before Unload(false), to set beside the one built after it.
  // Unload(true) must destroy only the later one.
  Ref<GameObject> first = go;
  (*bundle)->Unload(true);
  app.Step();
  EXPECT_FALSE(second) << "made from the bundle after the last unload";
  EXPECT_TRUE(first) << "the earlier unload released it";
}

// Nests nodes to exactly the given depth by wrapping the text from the inside out. One node is
// there at the start, so Chain(33) wraps 32 times.
std::string Chain(int depth) {
  std::string s = R"({"name": "n"})";
  for (int i = 1; i < depth; ++i) s = R"({"name": "n", "children": [)" + s + "]}";
  return s;
}

// Counts the root among the nodes: Flat(2001) is a root with 2000 children, one node too many.
std::string Flat(int nodes) {
  std::string s = R"({"name": "r", "children": [)";
  for (int i = 1; i < nodes; ++i) s += std::string(i > 1 ? "," : "") + R"({"name": "c"})";
  return s + "]}";
}

TEST_F(AssetTemplateTest, RefusesATemplateForEveryLimitAndUnresolvedName) {
  // Three vertices allow the indices 0 to 2, so the 3 is one too far.
  std::vector<uint32_t> badIdx{0, 1, 3};
  std::vector<uint8_t> badMesh;
  auto put = [&](uint32_t v) { for (int i = 0; i < 4; ++i) badMesh.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  // Three vertices, three indices and one zero byte, followed by nine zero words for the positions
  // and then the indices.
  put(3), put(3), badMesh.push_back(0);
  for (int i = 0; i < 9; ++i) put(0);
  for (uint32_t i : badIdx) put(i);
  auto big = Png(1, 1);
  // Rewrites the width and height in the PNG header to 0x1000 each, so a one-pixel picture claims
  // to be 4096 x 4096.
  big[18] = 0x10, big[19] = 0x00, big[22] = 0x10, big[23] = 0x00;
  auto hugeClip = testing_media::MakeWav(10, 8000);
  hugeClip.resize(bundle_limits::kMaxClipBytes + 1);

  // The number cases stop at different stages. NaN is not valid JSON, 1e300 parses but is infinite
  // as a float, and 1e9 is a finite float that fails the position limit. The texture named "bad"
  // does exist in the bundle, but as a mesh, so it counts as missing.
  struct Case {
    const char* what;
    std::string json;
    const char* reason;
  } cases[] = {
      {"an unregistered component type", R"({"components": [{"type": "Script"}]})", "not registered"},
      {"a path naming no node", R"({"components": [{"type": "Marker", "target": "Nope"}], "children": [{"name": "Body"}]})", "no node Nope"},
      {"a clip that is too large", R"({"components": [{"type": "Marker", "clip": "huge"}]})", "no clip"},
      {"2,001 nodes", Flat(2001), "2000 nodes"},
      {"depth 33", Chain(33), "deeper than 32"},
      {"NaN", R"({"position": [NaN, 0, 0]})", "not JSON"},
      {"a position of 1e9", R"({"position": [0, 1e9, 0]})", "beyond 100"},
      {"a float overflow", R"({"position": [0, 1e300, 0]})", "finite"},
      {"a scale of 0", R"({"scale": [1, 0, 1]})", "scale outside"},
      {"a 4096 x 4096 texture", R"({"texture": "big"})", "too large"},
      {"a mesh index past its vertex count", R"({"mesh": "bad"})", "index past"},
      {"a mesh name that names nothing", R"({"mesh": "none"})", "no mesh named none"},
      {"a texture of another kind", R"({"texture": "bad"})", "no texture named bad"},
      {"a shader", R"({"shader": "Custom/Unlit"})", "unknown member shader"},
      {"a collider on a child", R"({"children": [{"name": "c", "collider": {}}]})", "unknown member collider at c"},
      {"not an object", "[1, 2]", "not an object"},
  };
  // Each bundle holds all the bad assets, yet it must load: only a template that names one of them
  // should fail, and only when the template itself is loaded.
  for (auto& c : cases) {
    AssetBundleWriter w;
    w.Add("t", AssetKind::Template, std::string_view(c.json));
    w.Add("bad", AssetKind::Mesh, badMesh);
    w.Add("big", AssetKind::Texture, big);
    w.Add("huge", AssetKind::AudioClip, hugeClip);
    auto bundle = AssetBundle::LoadFromMemory(w.Bytes());
    ASSERT_TRUE(bundle) << c.what;
    auto t = (*bundle)->LoadTemplate("t");
    ASSERT_FALSE(t) << c.what;
    EXPECT_NE(t.error().find(c.reason), std::string::npos) << c.what << ": " << t.error();
  }
  // At the limits a template is accepted.
  for (const std::string& ok : {Flat(2000), Chain(32), std::string(R"({"position": [100, -100, 0], "scale": [0.001, 100, 1]})")}) {
    AssetBundleWriter w;
    w.Add("t", AssetKind::Template, std::string_view(ok));
    auto bundle = AssetBundle::LoadFromMemory(w.Bytes());
    ASSERT_TRUE(bundle);
    EXPECT_TRUE((*bundle)->LoadTemplate("t")) << (*bundle)->LoadTemplate("t").error();
  }
}

}  // namespace
}  // namespace engine
