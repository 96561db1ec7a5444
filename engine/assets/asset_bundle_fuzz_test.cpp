// Mutated bundles and templates: every one is refused with a reason or loads within the caps.
// GAME_FUZZ_ITERATIONS raises the count for long runs under the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_template.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/test_media.h"

namespace engine {
namespace {

// Unset, the variable leaves the caller's count in force. Text that atoi reads as 0, or a negative
// number, is raised to 1, so the loops run at least once.
int Iterations(int fallback) {
  const char* env = std::getenv("GAME_FUZZ_ITERATIONS");
  return env ? std::max(1, std::atoi(env)) : fallback;
}

// Applies one to four random edits to its own copy, so the caller's seed stays intact for the next
// iteration. The edits stack: a later step works on what earlier ones left, which may be an empty
// buffer.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng) {
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    size_t at = b.empty() ? 0 : rng() % b.size();
    switch (rng() % 5) {
      case 0: if (!b.empty()) b[at] = static_cast<uint8_t>(rng()); break;
      case 1: if (!b.empty()) b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      // Cuts the tail off at a random offset. Offset 0 leaves nothing, after which overwrites and
      // bit flips do nothing, while an insert still works at position 0.
      case 2: b.resize(at); break;
      case 3: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
      // Four 0xff bytes turn a 32-bit field into its largest value, a good probe for length and
      // count checks. With 10 bytes and offset 7 the run would need 11, so nothing changes.
      case 4: if (b.size() >= at + 4) for (int k = 0; k < 4; ++k) b[at + k] = 0xff; break;
    }
  }
  return b;
}

// Runs the loader that matches each entry's kind. A refused payload is a valid outcome here, so
// results are dropped; only a mesh that did load is held to its vertex cap.
void LoadEverything(AssetBundle& bundle) {
  for (const auto& e : bundle.entries()) {
    switch (e.kind) {
      case AssetKind::Template: (void)bundle.LoadTemplate(e.name); break;
      case AssetKind::Texture: (void)bundle.LoadTexture(e.name); break;
      case AssetKind::AudioClip: (void)bundle.LoadAudioClip(e.name); break;
      case AssetKind::Mesh: {
        auto m = bundle.LoadMesh(e.name);
        if (m) {
          ASSERT_LE((*m)->vertexCount(), bundle_limits::kMaxMeshVertices);
        }
        break;
      }
    }
  }
}

constexpr const char* kTemplate = R"({"name": "R", "position": [0, 1, 2], "scale": [1, 1, 1], "color": [1, 0, 0],
  "children": [{"name": "B", "mesh": "m", "texture": "t"}, {"name": "C", "mesh": {"box": [1, 2, 3]}, "animator": true}]})";

TEST(AssetBundleFuzz, MutatedBundlesAreRefusedOrLoadWithinTheCaps) {
  HeadlessApp app;
  AssetBundleWriter w;
  w.Add("tpl", AssetKind::Template, std::string_view(kTemplate));
  w.Add("m", AssetKind::Mesh, AssetBundleWriter::EncodeMesh(*Mesh::CreateBox({1, 1, 1})));
  Texture2D t(2, 2);
  w.Add("t", AssetKind::Texture, t.EncodeToPNG());
  w.Add("c", AssetKind::AudioClip, testing_media::MakeWav(20, 8000));
  const auto seed = w.Bytes();
  // The fixed seed and the plain modulo draws give the same mutations on each run, so a failure
  // can be repeated.
  std::mt19937 rng(42);
  int loaded = 0;
  for (int i = 0, n = Iterations(3000); i < n; ++i) {
    auto bytes = Mutate(seed, rng);
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    if (!bundle) {
      EXPECT_FALSE(bundle.error().empty());
      continue;
    }
    ++loaded;
    ASSERT_LE((*bundle)->entries().size(), bundle_limits::kMaxAssets);
    LoadEverything(**bundle);
  }
  // Without this check the test would also pass if each mutated bundle were refused and no loader
  // ever ran.
  EXPECT_GT(loaded, 0) << "some mutations only touch payloads";
}

TEST(AssetBundleFuzz, MutatedTemplatesAreRefusedOrStayWithinTheCaps) {
  HeadlessApp app;
  AssetBundleWriter w;
  w.Add("m", AssetKind::Mesh, AssetBundleWriter::EncodeMesh(*Mesh::CreateBox({1, 1, 1})));
  Texture2D t(2, 2);
  w.Add("t", AssetKind::Texture, t.EncodeToPNG());
  auto bundle = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_TRUE(bundle);
  std::string text = kTemplate;
  std::vector<uint8_t> seed(text.begin(), text.end());
  std::mt19937 rng(7);
  for (int i = 0, n = Iterations(3000); i < n; ++i) {
    auto bytes = Mutate(seed, rng);
    // Read is called directly on the mutated text, which leaves instances_ null, so Instantiate
    // records nothing for the bundle to destroy later.
    auto tpl = AssetTemplate::Read("x", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), **bundle);
    if (!tpl) continue;
    ASSERT_LE(static_cast<int>((*tpl)->nodes().size()), template_limits::kMaxNodes);
    ASSERT_LE((*tpl)->vertexCount(), template_limits::kMaxVertices);
    (*tpl)->Instantiate(app.scene());
    if (i % 100 == 0) app.Step();
  }
}

}  // namespace
}  // namespace engine
