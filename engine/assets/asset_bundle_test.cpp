/*
 * Builds bundles in memory with AssetBundleWriter, sometimes damages their bytes by hand, and
 * checks what AssetBundle makes of them. Refusals are tested at two stages: a bad index fails the
 * whole bundle in LoadFromMemory or LoadFromFile, while a bad payload passes that stage and fails
 * when its asset is loaded by name. The refusal tables match a fragment of the error text, so each
 * case must fail for its own reason and not merely fail. The remaining tests cover the round trip
 * of good assets, caching and what survives an unload.
 */
#include "engine/assets/asset_bundle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/audio.h"
#include "engine/platform/files.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/test_media.h"

namespace engine {
namespace {

std::vector<uint8_t> Png(int w, int h) {
  Texture2D t(w, h);
  t.Fill(Color(1, 0, 0, 1));
  return t.EncodeToPNG();
}

// A green 1 x 2 x 3 box. The round-trip test builds the same box again to compare with, so the two
// calls must keep the same size and colour.
std::vector<uint8_t> BoxMesh() { return AssetBundleWriter::EncodeMesh(*Mesh::CreateBox({1, 2, 3}, Color(0, 1, 0, 1))); }

// A chunk's packed mesh goes into a bundle as its float geometry, not as a payload of the wrong length.
TEST(AssetBundleTest, APackedVoxelMeshIsWrittenAsItsGeometry) {
  // Three corners of a flat triangle facing up. The PosY face must decode to the normal (0, 1, 0),
  // and the last two numbers before the braces come back as the uv, (2, 2) for the third corner.
  std::vector<PackedVoxelVertex> vertices = {{0, 0, 0, PackedVoxelVertex::NormalAo(VoxelFace::PosY, 3), 0, 0, {}},
                                             {0, 0, 2, PackedVoxelVertex::NormalAo(VoxelFace::PosY, 3), 0, 2, {}},
                                             {2, 0, 2, PackedVoxelVertex::NormalAo(VoxelFace::PosY, 3), 2, 2, {}}};
  // Two triangle lists, the first empty. After the round trip the indices of the second are
  // expected in list 0, which shows that the lists are joined.
  std::vector<std::vector<uint16_t>> narrow = {{}, {0, 1, 2}};
  std::vector<std::vector<uint32_t>> wide(2);
  Mesh packed;
  packed.SwapPackedVoxelVertices(vertices, narrow, wide);
  auto mesh = DecodeBundleMesh("chunk", AssetBundleWriter::EncodeMesh(packed));
  ASSERT_TRUE(mesh) << mesh.error();
  EXPECT_EQ((*mesh)->vertices(), (std::vector<Vector3>{{0, 0, 0}, {0, 0, 2}, {2, 0, 2}}));
  EXPECT_EQ((*mesh)->normals(), std::vector<Vector3>(3, Vector3(0, 1, 0)));
  EXPECT_EQ((*mesh)->uv()[2], Vector2(2, 2));
  EXPECT_EQ((*mesh)->GetTriangles(0), (std::vector<uint32_t>{0, 1, 2}));  // bundles keep one list
}

TEST(AssetBundleTest, ListsNamesInWrittenOrderAndLoadsEachByNameAndKind) {
  HeadlessApp app;
  AssetBundleWriter w;
  w.Add("rifle", AssetKind::Template, std::string_view("{}"));
  w.Add("stock", AssetKind::Mesh, BoxMesh());
  w.Add("skin", AssetKind::Texture, Png(4, 2));
  w.Add("bang", AssetKind::AudioClip, testing_media::MakeWav(100, 8000));
  w.Add("pistol", AssetKind::Template, std::string_view("{}"));
  auto file = app.dataDir() / "b.ab";
  ASSERT_TRUE(Files::WriteFileAtomic(file, w.Bytes()));

  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ((*bundle)->GetAllAssetNames(), (std::vector<std::string>{"rifle", "stock", "skin", "bang", "pistol"}));

  auto mesh = (*bundle)->LoadMesh("stock");
  ASSERT_TRUE(mesh) << mesh.error();
  auto box = Mesh::CreateBox({1, 2, 3}, Color(0, 1, 0, 1));
  EXPECT_EQ((*mesh)->vertices(), box->vertices());
  EXPECT_EQ((*mesh)->GetTriangles(0), box->GetTriangles(0));
  EXPECT_EQ((*mesh)->colors()[0].g, 1.0f);
  // Compares addresses, not contents: the second load must hand out the same mesh object as the
  // first.
  EXPECT_EQ((*bundle)->LoadMesh("stock")->get(), mesh->get()) << "cached for the bundle's life";

  auto tex = (*bundle)->LoadTexture("skin");
  ASSERT_TRUE(tex) << tex.error();
  EXPECT_EQ((*tex)->width(), 4);
  EXPECT_EQ((*tex)->GetPixel(0, 0).r, 1.0f);
  auto clip = (*bundle)->LoadAudioClip("bang");
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ((*clip)->samples(), 100);

  EXPECT_FALSE((*bundle)->LoadMesh("skin")) << "a name of another kind is none";
  EXPECT_FALSE((*bundle)->LoadTexture("rifle"));
  EXPECT_FALSE((*bundle)->LoadAudioClip("nothing"));
  EXPECT_NE((*bundle)->Find("pistol", AssetKind::Template), nullptr);

  // What was handed out outlives the cache.
  (*bundle)->Unload(false);
  // The result still holds a shared pointer to the mesh, so the geometry stays readable after the
  // bundle drops its own.
  EXPECT_EQ((*mesh)->vertexCount(), box->vertexCount());
}

// Patches the header of an empty bundle: the version goes into bytes 4 to 7 and the asset count
// into bytes 8 to 11, lowest byte first. 1001 is 0x3e9, so it is written as e9 03 00 00. No
// entries follow, whatever the count says.
std::vector<uint8_t> Header(uint32_t version, uint32_t count) {
  AssetBundleWriter w;
  auto b = w.Bytes();
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(version >> (8 * i)), b[8 + i] = static_cast<uint8_t>(count >> (8 * i));
  return b;
}

TEST(AssetBundleTest, RefusesADamagedIndexWithAClearReason) {
  auto one = [](std::string name) {
    AssetBundleWriter w;
    w.Add(std::move(name), AssetKind::Mesh, BoxMesh());
    return w.Bytes();
  };
  auto pastEnd = one("a");
  // Dropping one payload byte leaves the stored length of the only asset pointing one byte beyond
  // the buffer.
  pastEnd.resize(pastEnd.size() - 1);
  auto trailing = one("a");
  trailing.push_back(0);
  AssetBundleWriter dup;
  dup.Add("a", AssetKind::Mesh, BoxMesh());
  dup.Add("a", AssetKind::Texture, Png(1, 1));
  auto badKind = one("a");
  // The kind byte sits at offset 15: 12 header bytes, 2 more bytes, then the one-byte name. A
  // longer name would move it.
  badKind[12 + 2 + 1] = 9;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"not VSAB", {'Z', 'I', 'P', '!', 1, 0, 0, 0, 0, 0, 0, 0}, "not an asset bundle"},
      {"empty", {}, "not an asset bundle"},
      {"version 2", Header(2, 0), "not compatible"},
      {"1,001 assets", Header(1, 1001), "more than 1000"},
      {"a length past the end", pastEnd, "past the end"},
      {"trailing bytes", trailing, "after the last asset"},
      {"two assets of one name", dup.Bytes(), "two assets named a"},
      {"../x", one("../x"), "not allowed"},
      {"a/b", one("a/b"), "not allowed"},
      {"..", one(".."), "not allowed"},
      {"a control character", one("a\x01"), "not allowed"},
      {"broken UTF-8", one("a\xc3"), "not allowed"},
      {"201 bytes", one(std::string(201, 'n')), "longer than 200"},
      {"an unknown kind", badKind, "unknown kind"},
  };
  for (auto& c : cases) {
    auto bundle = AssetBundle::LoadFromMemory(c.bytes);
    ASSERT_FALSE(bundle) << c.what;
    EXPECT_NE(bundle.error().find(c.reason), std::string::npos) << c.what << ": " << bundle.error();
  }
  // The other side of the 201-byte case above: the limit is inclusive. It counts bytes and not
  // characters, which matters for names outside ASCII.
  EXPECT_TRUE(AssetBundle::LoadFromMemory(one(std::string(200, 'n')))) << "200 bytes is allowed";
  EXPECT_TRUE(AssetBundle::LoadFromMemory(one("示例步枪"))) << "Chinese names are one segment";
}

TEST(AssetBundleTest, RefusesAFileOver64MiBBeforeReadingIt) {
  auto dir = MakeTempDir();
  auto file = dir / "big.ab";
  AssetBundleWriter w;
  auto bytes = w.Bytes();
  ASSERT_TRUE(Files::WriteFileAtomic(file, bytes));
  // Grows the file to one byte over the limit. It still begins with a valid empty bundle, so a
  // reader that skipped the size check would complain about trailing bytes instead of 64 MiB.
  std::filesystem::resize_file(file, bundle_limits::kMaxFileBytes + 1);  // sparse
  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_FALSE(bundle);
  EXPECT_NE(bundle.error().find("64 MiB"), std::string::npos);
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "missing.ab"));
  std::filesystem::remove_all(dir);
}

TEST(AssetBundleTest, RefusesAssetsThatFailTheirChecksWhenLoaded) {
  // Writes a mesh payload by hand, because EncodeMesh starts from a real Mesh and could not easily
  // give these broken ones. The layout is vertex count, index count, one zero byte, three zero
  // floats per vertex, then the indices, with words stored lowest byte first. Three vertices and
  // three indices take 9 + 36 + 12 = 57 bytes.
  auto mesh = [](uint32_t n, std::vector<uint32_t> idx) {
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    put(n);
    put(static_cast<uint32_t>(idx.size()));
    b.push_back(0);
    for (uint32_t i = 0; i < n * 3; ++i) put(0);
    for (uint32_t i : idx) put(i);
    return b;
  };
  auto nanMesh = mesh(3, {0, 1, 2});
  // The first vertex's x starts at byte 9, after two 4-byte counts and one single byte. 00 00 c0
  // 7f is 0x7fc00000 with the lowest byte first, which is a NaN.
  nanMesh[9] = 0x00, nanMesh[10] = 0x00, nanMesh[11] = 0xc0, nanMesh[12] = 0x7f;
  // A picture whose header claims 4096 x 4096; its pixels never exist.
  auto big = Png(1, 1);
  // A PNG stores its width in bytes 16 to 19 and its height in bytes 20 to 23, highest byte first.
  // Setting the low two bytes of each to 10 00 gives 0x1000, or 4096.
  big[18] = 0x10, big[19] = 0x00, big[22] = 0x10, big[23] = 0x00;
  std::vector<uint8_t> hugeClip = testing_media::MakeWav(10, 8000);
  hugeClip.resize(bundle_limits::kMaxClipBytes + 1);

  struct Case {
    const char* what;
    AssetKind kind;
    std::vector<uint8_t> payload;
    const char* reason;
  } cases[] = {
      {"an index past the vertex count", AssetKind::Mesh, mesh(3, {0, 1, 3}), "index past"},
      {"an index count not a multiple of 3", AssetKind::Mesh, mesh(3, {0, 1}), "multiple of 3"},
      {"65,537 vertices", AssetKind::Mesh, mesh(65537, {}), "65536"},
      {"a NaN vertex", AssetKind::Mesh, nanMesh, "not a number"},
      {"a short mesh", AssetKind::Mesh, {1, 2}, "too short"},
      {"a 4096 x 4096 texture", AssetKind::Texture, big, "too large"},
      {"a texture that is no picture", AssetKind::Texture, {1, 2, 3}, "not a picture"},
      {"a clip over 10 MiB", AssetKind::AudioClip, hugeClip, "10 MiB"},
  };
  for (auto& c : cases) {
    AssetBundleWriter w;
    w.Add("x", c.kind, c.payload);
    auto bundle = AssetBundle::LoadFromMemory(w.Bytes());
    // Loading the bundle must succeed even with a broken payload, since payloads are checked by
    // the typed loaders below. A failure here would mean the case tests the wrong stage.
    ASSERT_TRUE(bundle) << c.what << ": the index is fine";
    std::string error = c.kind == AssetKind::Mesh      ? (*bundle)->LoadMesh("x").error()
                        : c.kind == AssetKind::Texture ? (*bundle)->LoadTexture("x").error()
                                                       : (*bundle)->LoadAudioClip("x").error();
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace engine
