// GZip: round trips, a stream made by gzip(1), the output cap, and broken streams.
#include "engine/platform/gzip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A fixed generator makes the same bytes on each run. Every seventh byte is pseudo-random and the
// others count up modulo 256, so the data has both matches and noise.
Bytes Pattern(size_t n) {
  Bytes out(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(i % 7 == 0 ? x >> 24 : i);  // partly compressible
  }
  return out;
}

Bytes Compressed(const Bytes& data) {
  auto packed = GzipCompress(data);
  EXPECT_TRUE(packed.ok()) << packed.error();
  return packed.ok() ? *packed : Bytes{};
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr size_t kNoCap = size_t{1} << 30;

TEST(GzipTest, RoundTrips) {
  // 3 MB crosses the 1 MB pieces handed to zlib on both sides.
  for (size_t length : {size_t{0}, size_t{1}, size_t{1000}, size_t{3} << 20}) {
    SCOPED_TRACE(length);
    const Bytes data = Pattern(length);
    const Bytes packed = Compressed(data);
    // The gzip header takes 10 bytes and the trailer 8, so even empty content cannot be shorter
    // than 18.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(packed[0], 0x1f);  // the gzip wrapper, not zlib's
    EXPECT_EQ(packed[1], 0x8b);
    auto back = GzipDecompress(packed, kNoCap);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, data);
  }
}

TEST(GzipTest, ReadsAStreamMadeByGzip) {
  // printf hello | gzip -n -9
  const Bytes stream = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0x48, 0xcd,
                        0xc9, 0xc9, 0x07, 0x00, 0x86, 0xa6, 0x10, 0x36, 0x05, 0x00, 0x00, 0x00};
  // The cap equals the length of "hello", so the trailer has to be read after the output is
  // already full.
  auto text = GzipDecompress(stream, 5);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(std::string(text->begin(), text->end()), "hello");
}

TEST(GzipTest, CapIsExactAndCountsEveryMember) {
  const Bytes data = Pattern(1000);
  const Bytes one = Compressed(data);
  const Bytes two = Concat(one, one);
  const Bytes empty = Compressed({});
  // In the two-member stream a cap of 1999 fails on the very last byte, and a cap of 1000 fails on
  // the first byte of the second member. The empty stream passes with a cap of 0 because it never
  // writes the probe byte.
  struct Case { const Bytes* stream; size_t cap; long want; };  // want: output size, -1 for refused
  const std::vector<Case> cases = {
      {&one, 1000, 1000}, {&one, 999, -1}, {&one, 0, -1},
      {&two, 2000, 2000}, {&two, 1999, -1}, {&two, 1000, -1},
      {&empty, 0, 0},
  };
  for (const Case& c : cases) {
    auto out = GzipDecompress(*c.stream, c.cap);
    EXPECT_EQ(out.ok() ? static_cast<long>(out->size()) : -1, c.want) << "size " << c.stream->size() << " cap " << c.cap;
  }
  EXPECT_EQ(GzipDecompress(two, kNoCap).value(), Concat(data, data));
}

TEST(GzipTest, BombIsRefusedAtTheCap) {
  // Deflate shrinks zeros by roughly a thousand to one, which leaves about 50 KB here.
  const Bytes bomb = Compressed(Bytes(size_t{50} << 20, 0));
  ASSERT_LT(bomb.size(), size_t{1} << 20);  // small on the wire, 50 MB unpacked
  EXPECT_FALSE(GzipDecompress(bomb, size_t{1} << 20).ok());
}

TEST(GzipTest, BrokenStreamsFail) {
  const Bytes good = Compressed(Pattern(3000));
  // Covers each proper prefix, from no bytes at all to a stream missing only its last trailer
  // byte, where the content is complete but must still be refused.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(GzipDecompress(Bytes(good.begin(), good.begin() + static_cast<long>(cut)), kNoCap).ok())
        << "truncated to " << cut;
  }
  // The trailer holds the CRC and then the length, four bytes each with the low byte first. Offset
  // 8 is thus the CRC's low byte, 5 its high byte and 4 the length's low byte.
  struct Damage { const char* what; size_t offsetFromEnd; };  // offsets into the 8-byte trailer
  for (const Damage& d : {Damage{"CRC", 8}, Damage{"CRC high byte", 5}, Damage{"length", 4}}) {
    Bytes bad = good;
    bad[bad.size() - d.offsetFromEnd] ^= 0x01;
    EXPECT_FALSE(GzipDecompress(bad, kNoCap).ok()) << d.what;
  }
  Bytes badMagic = good;
  badMagic[1] = 0x8c;
  EXPECT_FALSE(GzipDecompress(badMagic, kNoCap).ok());
  // The first three tails do not begin with both magic bytes. The last one does, so it is taken
  // for a new member and fails as truncated.
  for (const Bytes& tail : {Bytes{'x'}, Bytes{0x00}, Bytes{0x1f}, Bytes{0x1f, 0x8b}}) {
    EXPECT_FALSE(GzipDecompress(Concat(good, tail), kNoCap).ok()) << "trailing " << tail.size() << " bytes";
  }
}

}  // namespace
}  // namespace engine
