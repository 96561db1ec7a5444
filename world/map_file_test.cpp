// The voxel map file byte by byte: records and escapes, flags, the container, the layout choice,
// short tails and damaged bodies.
#include "world/map_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/platform/gzip.h"

namespace voxel {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds expected bodies field by field, little-endian.
struct Builder {
  // Grows with each call; the methods return the builder itself, so fields chain in file order.
  Bytes b;
  Builder& U8(uint8_t v) { b.push_back(v); return *this; }
  Builder& U16(uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); return *this; }
  Builder& I32(int32_t v) {
    // Written apart from the production PutI32, so the expected bytes do not come from the code
    // under test.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Builder& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    // Passes the bit pattern on, which gives floats the same byte order as integers.
    return I32(static_cast<int32_t>(u));
  }
  Builder& Text(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
  Builder& Tail(std::string_view json = R"({"list":[]})") {  // default environment and extension
    // Adds 31 bytes with the default text: 12 for the environment, 8 for tag and length, 11 of
    // JSON. The prop count is not part of it, so a well-formed body writes P first.
    return I32(0).F32(1.0f).I32(0).Text("EXT0").I32(static_cast<int32_t>(json.size())).Text(json);
  }
};

// Leaves rotation and scale at their defaults, which encode as two zero flags; tests below count
// on the resulting 16-byte record.
PlacedPrefabData Prop(int index, engine::Vector3 pos = {0, 0, 0}) {
  PlacedPrefabData p;
  p.prefabIndex = index;
  p.position = pos;
  return p;
}

// Runs the real writer, so tests that read this body back cover both directions.
Bytes Body(std::vector<MapVoxel> voxels, std::vector<PlacedPrefabData> props = {}, MapEnvironment env = {},
           std::string_view json = R"({"list":[]})") {
  return EncodeMapBody(voxels, props, env, json);
}

// ---------------------------------------------------------------------------------------------
// Writer

TEST(MapFile, WholeBodyIsByteExact) {
  // The inputs are picked so that one body holds a one-byte and an escaped material, an omitted
  // rotation and a written scale. It comes to 88 bytes in total.
  PlacedPrefabData prop = Prop(7, {1.0f, 2.0f, -0.5f});
  prop.scale = {2, 2, 2};
  const Bytes body = Body({{{-1, 0, 2}, 3}, {{3, 0, 0}, 300}}, {prop}, {-1, 1.5f, 2}, "{}");
  const Bytes expected = {
      0x02, 0x00, 0x00, 0x00,                                      // N = 2
      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03,  // (-1,0,2) m 3
      0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,        // +(4,0,-2)
      0xFF, 0x2C, 0x01, 0x00, 0x00,                                // m 300, escaped
      0x01, 0x00, 0x00, 0x00,                                      // P = 1
      0x07, 0x00,                                                  // prop 7
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF,  // (1, 2, -0.5)
      0x00,                                                        // identity rotation
      0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40,  // scale (2, 2, 2)
      0xFF, 0xFF, 0xFF, 0xFF,                                      // skybox -1
      0x00, 0x00, 0xC0, 0x3F,                                      // light 1.5
      0x02, 0x00, 0x00, 0x00,                                      // weather 2
      'E', 'X', 'T', '0', 0x02, 0x00, 0x00, 0x00, '{', '}'};
  EXPECT_EQ(body, expected);
}

// Reads the encoded material straight out of the body, then parses the body again to show that the
// escape is undone.
TEST(MapFile, MaterialIndicesBelow255TakeOneByteAndTheRestAreEscaped) {
  struct Case {
    int material;
    Bytes encoded;
  };
  // 254 and 255 are the two sides of the limit: 255 would fit in a byte but equals the escape, so
  // it takes five.
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00, 0x00, 0x00}},
      {300, {0xFF, 0x2C, 0x01, 0x00, 0x00}},
      {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const Bytes body = Body({{{0, 0, 0}, c.material}});
    // 16 skips the 4 count bytes and the 12 delta bytes of the single voxel.
    EXPECT_EQ(Bytes(body.begin() + 16, body.begin() + 16 + c.encoded.size()), c.encoded);
    auto back = ParseMapBody(body, MapLayout::Current);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->voxels.size(), 1u);
    EXPECT_EQ(back->voxels[0].material, c.material);
  }
}

TEST(MapFile, PropIndicesBelow65535TakeTwoBytesAndTheRestAreEscaped) {
  struct Case {
    int index;
    Bytes encoded;
  };
  // The limit sits between 65534 and 65535, since 0xFFFF is the escape. A negative index takes the
  // long form, so -2 comes back with its sign.
  const Case cases[] = {
      {0, {0x00, 0x00}},
      {65534, {0xFE, 0xFF}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {-2, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const Bytes body = Body({}, {Prop(c.index)});
    // 8 skips the voxel count, which is 0, and the prop count.
    EXPECT_EQ(Bytes(body.begin() + 8, body.begin() + 8 + c.encoded.size()), c.encoded);
    auto back = ParseMapBody(body, MapLayout::Current);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->props.size(), 1u);
    EXPECT_EQ(back->props[0].prefabIndex, c.index);
  }
}

TEST(MapFile, IdentityRotationAndUnitScaleTakeOneFlagByteEach) {
  constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* name;
    engine::Quaternion rotation;
    engine::Vector3 scale;
    size_t recordBytes;
  };
  // The plain record is 16 bytes: index 2, position 12 and two flags. A written rotation adds 16
  // and a written scale 12, hence 32, 28 and 44. Near zero the relative tolerance vanishes and the
  // floor of 8 denormals decides: 7 pass as zero, 100 do not. 1.0000005 differs from 1 by about
  // 5e-7, which is within the relative 1e-6.
  const Case cases[] = {
      {"identity and one", engine::Quat::identity, {1, 1, 1}, 16},
      {"within the relative tolerance", engine::Quaternion(1.0f, 0, 0, 0), {1.0000005f, 1, 1}, 16},
      {"seven denormals off zero", engine::Quaternion(1.0f, 7 * kDenormal, 0, 0), {1, 1, 1}, 16},
      {"a hundred denormals off zero", engine::Quaternion(1.0f, 100 * kDenormal, 0, 0), {1, 1, 1}, 32},
      {"turned", engine::Quat::Euler(0, 90, 0), {1, 1, 1}, 32},
      {"scaled", engine::Quat::identity, {1, 3, 1}, 28},
      {"turned and scaled", engine::Quat::Euler(10, 0, 0), {0.5f, 0.5f, 0.5f}, 44},
  };
  // Size of a body without voxels or props; subtracting it leaves the bytes of the one prop
  // record.
  const size_t empty = Body({}).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacedPrefabData p = Prop(1, {4, 5, 6});
    p.rotation = c.rotation;
    p.scale = c.scale;
    const Bytes body = Body({}, {p});
    EXPECT_EQ(body.size() - empty, c.recordBytes);
    auto back = ParseMapBody(body, MapLayout::Current);
    ASSERT_TRUE(back && back->props.size() == 1);
    const bool flagged = c.recordBytes > 16;
    if (flagged) {
      // 28 bytes is the case with a written scale but no rotation, so w comes from the identity;
      // in the 32 and 44 byte cases it is the stored value.
      EXPECT_EQ(back->props[0].rotation.w, c.recordBytes == 28 ? 1.0f : c.rotation.w);
    } else {
      // Exact equality is intended: the small deviations were not written, so the reader returns
      // the plain identity and unit scale.
      EXPECT_EQ(back->props[0].rotation, engine::Quat::identity);
      EXPECT_EQ(back->props[0].scale, engine::Vec3::one);
    }
    EXPECT_EQ(back->props[0].position, engine::Vector3(4, 5, 6));
  }
}

TEST(MapFile, VoxelsAreDeltasFromThePreviousRecord) {
  const std::vector<MapVoxel> voxels = {{{5, -3, 7}, 1}, {{5, -3, 8}, 1}, {{6, -10, 0}, 2}};
  const Bytes body = Body(voxels);
  // The first record ends at 4 + 13 = 17, and with one-byte materials the others span 17 to 30 and
  // 30 to 43.
  const Bytes second(body.begin() + 17, body.begin() + 30);
  EXPECT_EQ(second, Builder().I32(0).I32(0).I32(1).U8(1).b);
  const Bytes third(body.begin() + 30, body.begin() + 43);
  // (6, -10, 0) minus (5, -3, 8) gives 1, -7, -8: the base is the second voxel, not the first.
  EXPECT_EQ(third, Builder().I32(1).I32(-7).I32(-8).U8(2).b);
  auto back = ParseMapBody(body, MapLayout::Current);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->voxels, voxels);
}

// ---------------------------------------------------------------------------------------------
// Container

TEST(MapFile, TheScrambleIsOneFixedKeyByte) {
  EXPECT_EQ(SimpleEncrypt::key, 0x6B);  // every map file depends on it: never change it
  // A zero byte shows the key itself, the key byte turns into zero, and 0xFF becomes its
  // complement, 0x94.
  Bytes bytes = {0x00, 0x6B, 0xFF};
  SimpleEncrypt::Encrypt(bytes);
  EXPECT_EQ(bytes, (Bytes{0x6B, 0x00, 0x94}));
  SimpleEncrypt::Decrypt(bytes);
  EXPECT_EQ(bytes, (Bytes{0x00, 0x6B, 0xFF}));
}

TEST(MapFile, CompressionStartsAboveTheThresholdAndOnlyWhenItSavesTenPercent) {
  // The fixed seed gives the same noise in each run, so the incompressible case does not vary.
  std::mt19937 rng(7);
  Bytes noise(kCompressionThreshold + 1);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  struct Case {
    const char* name;
    Bytes body;
    bool compressed;
  };
  // The zeros at the threshold would shrink well, so length alone keeps them raw. The noise is
  // just as long as the compressed case, so there the missing saving decides.
  const Case cases[] = {
      {"at the threshold", Bytes(kCompressionThreshold, 0), false},
      {"one byte above", Bytes(kCompressionThreshold + 1, 0), true},
      {"incompressible", noise, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackedMap packed = PackMapFile(c.body);
    EXPECT_EQ(packed.compressed, c.compressed);
    // Unscrambles a copy, because UnpackMapFile below needs the bytes still scrambled.
    Bytes payload = packed.bytes;
    SimpleEncrypt::Decrypt(payload);
    // Looks for the GZip signature in the payload, so the compressed flag is checked against the
    // actual bytes.
    EXPECT_EQ(payload.size() > 2 && payload[0] == 0x1F && payload[1] == 0x8B, c.compressed);
    auto back = UnpackMapFile(packed.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.body);
  }
}

TEST(MapFile, DamagedGZipIsReadAsTheRawBytes) {
  // Twelve bytes, just over the 10 that UnpackMapFile asks for, so decompression is really tried.
  // It fails, and the result must equal the input, signature included.
  Bytes raw = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB};
  Bytes file = raw;
  SimpleEncrypt::Encrypt(file);
  auto back = UnpackMapFile(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, raw);
}

// ---------------------------------------------------------------------------------------------
// Layout choice

Bytes OldBody(std::vector<MapVoxel> voxels, int props = -1) {
  Builder b;
  b.I32(static_cast<int32_t>(voxels.size()));
  // Absolute coordinates and a four-byte material: 16 bytes a voxel, with no deltas or escapes.
  for (const MapVoxel& v : voxels) b.I32(v.pos.x).I32(v.pos.y).I32(v.pos.z).I32(v.material);
  // The default of -1 ends the body right after the voxels, without even a count; 0 would write P
  // = 0 and the tail.
  if (props >= 0) {
    b.I32(props);
    // Eleven 4-byte fields make the fixed 44-byte record: the index i, position (1, 2, 3), a
    // rotation of 60 degrees about y, and scale (1, 2, 1).
    for (int i = 0; i < props; ++i)
      b.I32(i).F32(1).F32(2).F32(3).F32(0).F32(0.5f).F32(0).F32(0.8660254f).F32(1).F32(2).F32(1);
    b.Tail();
  }
  return b.b;
}

// A small current map whose first two voxels share x: the old layout's test holds for it.
Bytes SampleBody() {
  // One prop has just a rotation and the other just a scale, which gives records of 32 and 28
  // bytes; kSamplePropsEnd adds up these two sizes.
  PlacedPrefabData turned = Prop(1, {2, 3, 4});
  turned.rotation = engine::Quat::Euler(0, 30, 0);
  PlacedPrefabData scaled = Prop(0, {-1, 0, 5});
  scaled.scale = {2, 1, 2};
  return Body({{{0, 0, 0}, 1}, {{0, 0, 1}, 1}, {{0, 1, 0}, 2}, {{3, 0, 0}, 1}}, {turned, scaled}, {1, 0.5f, 2},
              R"({"list":[{"prefabIndex":1,"position":{"x":2.0,"y":3.0,"z":4.0},"range":9.0,"intensity":0.5}]})");
}

// Holds as long as the sample keeps four voxels with materials below 255: 4 + 52 = 56.
constexpr size_t kSampleVoxelsEnd = 4 + 4 * 13;
// 56 + 4 for the prop count + 32 + 28 = 120. Change it together with SampleBody's props.
constexpr size_t kSamplePropsEnd = kSampleVoxelsEnd + 4 + 32 + 28;

// Turns a refusal into nullopt, so a table can list it beside the layouts; the error text is
// dropped.
std::optional<MapLayout> Choice(std::span<const uint8_t> body) {
  auto layout = ChooseMapLayout(body);
  return layout ? std::optional<MapLayout>(*layout) : std::nullopt;
}

Bytes Cut(Bytes b, size_t size) {
  // Sizes passed in must not exceed the current one, since resize would then append zeros instead
  // of cutting.
  b.resize(size);
  return b;
}

TEST(MapFile, ReaderChoiceNeverTakesThisWritersFilesForTheOldLayout) {
  const Bytes sample = SampleBody();
  Bytes longer = sample;
  longer.push_back(0);
  struct Case {
    const char* name;
    Bytes body;
    std::optional<MapLayout> layout;  // none: refused
  };
  // The old bodies show why the current walk fails on them. In the first, bytes 17 to 20 are the
  // rest of material 4 and the low byte of the next x, 1; read as a delta they give 0x01000000, or
  // 16,777,216, which leaves the cell range. The sample cut inside its voxels fails both ways: 55
  // bytes are too few for 4 records of 13, and also for 4 of 16.
  const Case cases[] = {
      {"empty world", Body({}), MapLayout::Current},
      {"fewer than five bytes", Bytes{0, 0, 0, 0}, MapLayout::Current},
      {"fewer than four bytes", Bytes{1, 0, 0}, std::nullopt},
      // Offset 16 holds material 5 and the next count's low bytes: the old test alone says old.
      {"one voxel at the origin", Body({{{0, 0, 0}, 5}}), MapLayout::Current},
      {"eight voxels in a row and four props", Body(
           [] {
             std::vector<MapVoxel> v;
             // This row passes OldLayoutTest as well: 8 * 16 + 4 = 132 bytes fit in the body, and
             // offset 16 reads as material 1 because the next x delta is 0. It comes out as
             // Current because that walk is tried first.
             for (int z = 0; z < 8; ++z) v.push_back({{0, 0, z}, 1});
             return v;
           }(),
           {Prop(0), Prop(1), Prop(2), Prop(3)}),
       MapLayout::Current},
      {"the sample", sample, MapLayout::Current},
      {"the sample less its last byte", Cut(sample, sample.size() - 1), MapLayout::Current},
      {"the sample with one byte added", longer, std::nullopt},
      {"ends after the voxels", Cut(sample, kSampleVoxelsEnd), MapLayout::Current},
      {"ends after the props", Cut(sample, kSamplePropsEnd), MapLayout::Current},
      {"ends after the environment", Cut(sample, kSamplePropsEnd + 12), MapLayout::Current},
      {"ends inside the voxels", Cut(sample, kSampleVoxelsEnd - 1), std::nullopt},
      {"old with only voxels", OldBody({{{1, 2, 3}, 4}, {{1, 2, 4}, -1}}), MapLayout::Old},
      {"old with props and tail", OldBody({{{1, 2, 3}, 999}, {{-5, 0, 2}, 0}}, 2), MapLayout::Old},
      {"old material out of the test's range", OldBody({{{1, 2, 3}, 1000}, {{1, 2, 4}, 0}}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Choice(c.body), c.layout);
  }
}

// Every cut of the last 1..500 bytes either reads the sample's own voxels or is refused.
TEST(MapFile, ACutCurrentFileIsNeverReadAsTheOldLayout) {
  // The sample passes the old layout's test when whole, which makes its cuts the likely ones to be
  // mistaken.
  const Bytes sample = SampleBody();
  const auto whole = ParseMapBody(sample, MapLayout::Current);
  ASSERT_TRUE(whole);
  for (size_t cut = 1; cut <= 500 && cut <= sample.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Bytes body = Cut(sample, sample.size() - cut);
    const auto layout = Choice(body);
    // Acceptance depends on nothing but the four whole voxels, 56 bytes; a cut anywhere behind
    // them is a tolerated tail.
    EXPECT_EQ(layout.has_value(), body.size() >= kSampleVoxelsEnd);
    if (!layout) continue;
    ASSERT_EQ(*layout, MapLayout::Current);
    const auto back = ParseMapBody(body, *layout);
    ASSERT_TRUE(back) << back.error();
    // Compared with the uncut parse, so an accepted cut may lose props or environment but not
    // alter a voxel.
    EXPECT_EQ(back->voxels, whole->voxels);
  }
}

TEST(MapFile, OldLayoutReadsAbsoluteVoxelsAndFullPropRecords) {
  // Names the layout itself, so this covers the reader without the layout choice. The -7 would
  // come out differently if old records were summed as deltas.
  auto back = ParseMapBody(OldBody({{{1, 2, 3}, 4}, {{-7, 0, 9}, -1}}, 2), MapLayout::Old);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->voxels, (std::vector<MapVoxel>{{{1, 2, 3}, 4}, {{-7, 0, 9}, -1}}));
  ASSERT_EQ(back->props.size(), 2u);
  // OldBody gives each prop its loop number as index, so 1 in second place shows that the records
  // were stepped over at the right size.
  EXPECT_EQ(back->props[1].prefabIndex, 1);
  EXPECT_FLOAT_EQ(back->props[1].rotation.w, 0.8660254f);
  EXPECT_EQ(back->props[1].scale, engine::Vector3(1, 2, 1));
  // The old props are followed by the same environment and extension block; finding it means that
  // the 44-byte records ended where they should.
  EXPECT_EQ(back->extension, ExtensionState::Present);
}

// ---------------------------------------------------------------------------------------------
// Reader: short tails and damage

TEST(MapFile, ShortTailsAfterTheVoxelsKeepTheDefaults) {
  // One whole voxel, 17 bytes. The cases append to it, so what differs between them is the tail.
  const Bytes voxels = Builder().I32(1).I32(0).I32(0).I32(0).U8(2).b;
  auto with = [&](Bytes tail) {
    Bytes b = voxels;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  struct Case {
    const char* name;
    Bytes body;
    size_t props;
    MapEnvironment env;
    ExtensionState extension;
  };
  PlacedPrefabData turned = Prop(3);
  turned.rotation = engine::Quat::Euler(0, 45, 0);
  Bytes twoPropsOneWhole = Body({{{0, 0, 0}, 2}}, {Prop(1), turned});
  // The first prop takes 16 bytes. Of the second's 32, 20 remain: index 2, position 12, flag 1 and
  // 5 of the 16 rotation bytes.
  twoPropsOneWhole.resize(17 + 4 + 16 + 20);  // the second record is cut in its rotation
  // Default and stored values differ where it matters: skybox 4 arrives while light stays 1 and
  // weather 0, and the three extension faults still deliver the full environment 1, 2, 3. The cut
  // prop keeps the whole one before it.
  const Case cases[] = {
      {"nothing after the voxels", voxels, 0, {}, ExtensionState::Absent},
      {"props but no environment", with(Builder().I32(0).b), 0, {}, ExtensionState::Absent},
      {"only the skybox", with(Builder().I32(0).I32(4).b), 0, {4, 1.0f, 0}, ExtensionState::Absent},
      {"a wrong tag", with(Builder().I32(0).I32(1).F32(2).I32(3).Text("EXT1").I32(0).b), 0, {1, 2.0f, 3},
       ExtensionState::Ignored},
      {"a text shorter than its length", with(Builder().I32(0).I32(1).F32(2).I32(3).Text("EXT0").I32(50).Text("{}").b),
       0, {1, 2.0f, 3}, ExtensionState::Ignored},
      {"a prop record cut short", twoPropsOneWhole, 1, {}, ExtensionState::Absent},
      {"a negative extension length",
       with(Builder().I32(0).I32(1).F32(2).I32(3).Text("EXT0").I32(-2).Text("{}").b), 0, {1, 2.0f, 3},
       ExtensionState::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto back = ParseMapBody(c.body, MapLayout::Current);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->voxels.size(), 1u);
    EXPECT_EQ(back->props.size(), c.props);
    EXPECT_EQ(back->environment, c.env);
    EXPECT_EQ(back->extension, c.extension);
  }
}

TEST(MapFile, DamagedBodiesAreRefused) {
  const Bytes good = Body({{{0, 0, 0}, 1}, {{0, 0, 1}, 1}});
  Bytes cut = good;
  // 19 bytes follow the count, but two records need at least 26, so ReadVoxelCount refuses this
  // before a voxel is read.
  cut.resize(4 + 13 + 6);  // ends inside the second voxel record
  struct Case {
    const char* name;
    Bytes body;
  };
  // Unlike the short tails above, these fail the parse: the voxels cannot be read whole and in
  // range, or a count is negative. A million voxels would need 13,000,000 bytes where 4 follow.
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {1, 0, 0}},
      {"negative voxel count", Builder().I32(-1).Tail().b},
      {"more voxels than bytes", Builder().I32(1000000).I32(0).b},
      {"ends inside the voxels", cut},
      {"negative prop count", Builder().I32(0).I32(-5).Tail().b},
      {"a cell beyond the coordinate range",
       Builder().I32(2).I32(1 << 24).I32(0).I32(0).U8(1).I32(1).I32(0).I32(0).U8(1).Tail().b},
      {"deltas that overflow int32",
       Builder().I32(2).I32(2000000000).I32(0).I32(0).U8(1).I32(2000000000).I32(0).I32(0).U8(1).Tail().b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ParseMapBody(c.body, MapLayout::Current));
  }
  // The control: the same body uncut is accepted, so the cut alone causes the refusal above.
  EXPECT_TRUE(ParseMapBody(good, MapLayout::Current));
}

TEST(MapFile, PropsWithNumbersNoTransformTakesAreDropped) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 scale;
  };
  // Each row spoils one field and leaves the others valid, so a drop can be traced to that field's
  // check. 1e30 is finite, so those rows reach the range limits and not the finiteness test.
  const Case cases[] = {
      {"a NaN position", {kNaN, 0, 0}, engine::Quat::identity, {1, 1, 1}},
      {"an infinite position", {0, -kInf, 0}, engine::Quat::identity, {1, 1, 1}},
      {"a position beyond the cell range", {0, 0, 1e30f}, engine::Quat::identity, {1, 1, 1}},
      {"a NaN rotation", {0, 0, 0}, engine::Quaternion(0, kNaN, 0, 1), {1, 1, 1}},
      {"an infinite rotation", {0, 0, 0}, engine::Quaternion(0, 0, 0, kInf), {1, 1, 1}},
      {"a NaN scale", {0, 0, 0}, engine::Quat::identity, {1, kNaN, 1}},
      {"an infinite scale", {0, 0, 0}, engine::Quat::identity, {kInf, 1, 1}},
      {"a scale of 0", {0, 0, 0}, engine::Quat::identity, {1, 1, 0}},
      {"a scale of 1e30", {0, 0, 0}, engine::Quat::identity, {1e30f, 1e30f, 1e30f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacedPrefabData bad = Prop(2, c.position);
    bad.rotation = c.rotation;
    bad.scale = c.scale;
    // The bad record sits between two good ones, so the reader has to get past it to find what
    // follows.
    auto back = ParseMapBody(Body({{{0, 0, 0}, 1}}, {Prop(0, {1, 2, 3}), bad, Prop(1, {4, 5, 6})}, {3, 1, 0}),
                             MapLayout::Current);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->props.size(), 2u);
    EXPECT_EQ(back->props[0].prefabIndex, 0);
    // The third prop, the skybox and the extension come through intact, which shows that a dropped
    // record's bytes are consumed in full.
    EXPECT_EQ(back->props[1].position, engine::Vector3(4, 5, 6));
    EXPECT_EQ(back->droppedProps, 1);
    EXPECT_EQ(back->environment.skyboxIndex, 3);
    EXPECT_EQ(back->extension, ExtensionState::Present);
  }
}

TEST(MapFile, AZeroRotationReadsAsTheIdentityInBothLayouts) {
  PlacedPrefabData zero = Prop(1, {1, 2, 3});
  // With w = 0 this is not within tolerance of the identity, so the writer stores all four zeros
  // and the reader has to replace them.
  zero.rotation = engine::Quaternion(0, 0, 0, 0);
  auto current = ParseMapBody(Body({}, {zero}), MapLayout::Current);
  Bytes old = OldBody({{{1, 2, 3}, 4}, {{1, 2, 4}, 4}});
  Builder tail;
  // P = 1, then index 7, position (1, 2, 3), four zeros for the rotation and unit scale: the same
  // prop state in the old 44-byte form, which has no flag to omit a rotation.
  tail.I32(1).I32(7).F32(1).F32(2).F32(3).F32(0).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).Tail();
  old.insert(old.end(), tail.b.begin(), tail.b.end());
  auto oldRead = ParseMapBody(old, MapLayout::Old);
  // Both results go through the same checks; the position shows that the record was kept, with
  // just its rotation replaced.
  for (const auto* back : {&current, &oldRead}) {
    ASSERT_TRUE(*back) << back->error();
    ASSERT_EQ((*back)->props.size(), 1u);
    EXPECT_EQ((*back)->props[0].rotation, engine::Quat::identity);
    EXPECT_EQ((*back)->props[0].position, engine::Vector3(1, 2, 3));
  }
}

}  // namespace
}  // namespace voxel
