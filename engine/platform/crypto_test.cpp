// Digests, AES and Base64 against published vectors, plus the failures callers rely on.
#include "engine/platform/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/base64.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads two digits per byte; an odd digit at the end is ignored, so the inputs need an even
// length.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Repeatable test bytes that start 7, 138, 13 (2 * 131 + 7 = 269, cut to 8 bits). Because 131 is
// odd, all 256 values appear before the sequence repeats. A shorter pattern is a prefix of a
// longer one.
Bytes Pattern(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 131 + 7);
  return out;
}

// At 56 bytes the text fits one 64-byte hash block but its padding does not: 56 + 1 marker byte +
// 8 length bytes = 65. The digest therefore has to run over a second block.
constexpr std::string_view kNist56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// "你好，世界" spelled as its UTF-8 bytes, so the test does not depend on how this file is saved.
constexpr std::string_view kChinese = "\xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe4\xb8\x96\xe7\x95\x8c";

// --- Digests ---------------------------------------------------------------------------------

TEST(CryptoDigestTest, PublishedVectors) {
  // The digests are computed while the table is built; the label only names the failing row.
  struct Case { const char* what; std::string got; const char* want; };
  const std::vector<Case> cases = {
      {"MD5 empty", ToHex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e"},
      {"MD5 abc", ToHex(Md5("abc")), "900150983cd24fb0d6963f7d28e17f72"},
      {"MD5 56", ToHex(Md5(kNist56)), "8215ef0796a20bcaaae116d3876c664a"},
      {"SHA-1 abc", ToHex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"SHA-1 56", ToHex(Sha1(kNist56)), "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"SHA-256 abc", ToHex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"SHA-256 56", ToHex(Sha256(kNist56)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"Md5Hex abc", Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72"},
      {"Sha256Base64 abc", Sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(CryptoDigestTest, ChineseTextIsHashedAsItsUtf8Bytes) {
  // Expected values are over the 15 UTF-8 bytes; GBK would give bb3d6e22..., UTF-16LE a0c3dd0f....
  EXPECT_EQ(Md5Hex(kChinese), "dbefd3ada018615b35588a01e216ae6e");
  EXPECT_EQ(ToHex(Sha256(kChinese)), "46932f1e6ea5216e77f58b1908d72ec9322ed129318c6d4bd4450b5eaab9d7e7");
  EXPECT_EQ(Sha256Base64(kChinese), "RpMvHm6lIW539YsZCNcuyTIu0SkxjG1L1EULXqq51+c=");
  // The same 15 bytes written as hex, so the comparisons below check that the text and byte
  // overloads agree.
  const Bytes bytes = FromHex("e4bda0e5a5bdefbc8ce4b896e7958c");
  EXPECT_EQ(Md5(kChinese), Md5(bytes));
  EXPECT_EQ(Sha1(kChinese), Sha1(bytes));
}

// --- AES -------------------------------------------------------------------------------------

constexpr std::string_view kNistPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
constexpr std::string_view kNistIv = "000102030405060708090a0b0c0d0e0f";

// One published vector. Key and cipher are hex text, and the shared IV is used only when cbc is
// true.
struct NistCase {
  const char* name;
  std::string_view key;
  bool cbc;
  std::string_view cipher;  // the four blocks without padding
};

// The plain text is 64 bytes, so the output is 80: four blocks that must match the published ones,
// then a block of padding that the vectors do not include. Decrypting the full 80 bytes must give
// the plain text back.
TEST(CryptoAesTest, NistVectorsAreThePaddedOutputsFirstBlocks) {
  const std::vector<NistCase> cases = {
      {"F.2.1 CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c", true,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"F.2.5 CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", true,
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
      {"F.1.1 ECB-AES128", "2b7e151628aed2a6abf7158809cf4f3c", false,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
      {"F.1.3 ECB-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", false,
       "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
       "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
  };
  const Bytes plain = FromHex(kNistPlain);
  const Bytes iv = FromHex(kNistIv);
  for (const NistCase& c : cases) {
    // Adds the vector's name to any failure in this round of the loop.
    SCOPED_TRACE(c.name);
    const Bytes key = FromHex(c.key);
    auto cipher = c.cbc ? AesCbcEncrypt(key, iv, plain) : AesEcbEncrypt(key, plain);
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(cipher.ok()) << cipher.error();
    ASSERT_EQ(cipher->size(), plain.size() + kAesBlockSize);  // whole blocks still get a pad block
    EXPECT_EQ(ToHex(std::span(*cipher).first(plain.size())), c.cipher);
    auto back = c.cbc ? AesCbcDecrypt(key, iv, *cipher) : AesEcbDecrypt(key, *cipher);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, plain);
  }
}

// Runs every key size against lengths on both sides of a block edge, in both modes.
TEST(CryptoAesTest, RoundTripsAtBlockEdgesForEveryKeySize) {
  const Bytes iv = Pattern(16);
  for (size_t keySize : {16u, 24u, 32u}) {
    const Bytes key = Pattern(keySize);
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
      SCOPED_TRACE("key " + std::to_string(keySize) + " length " + std::to_string(length));
      const Bytes plain = Pattern(length + 3);
      // The text starts three bytes into its buffer, so the ciphers are also given input that does
      // not begin at the start of an allocation. For length 0 this is an empty span inside a
      // buffer that is not empty.
      const std::span<const uint8_t> text = std::span(plain).subspan(3);
      // Padding adds 1 to 16 bytes, so whole blocks grow too: 0 gives 16, 15 gives 16, 16 gives 32
      // and 1000 gives 1008.
      const size_t padded = (length / kAesBlockSize + 1) * kAesBlockSize;
      auto cbc = AesCbcEncrypt(key, iv, text);
      auto ecb = AesEcbEncrypt(key, text);
      ASSERT_TRUE(cbc.ok() && ecb.ok());
      EXPECT_EQ(cbc->size(), padded);
      EXPECT_EQ(ecb->size(), padded);
      auto cbcBack = AesCbcDecrypt(key, iv, *cbc);
      auto ecbBack = AesEcbDecrypt(key, *ecb);
      ASSERT_TRUE(cbcBack.ok() && ecbBack.ok());
      EXPECT_EQ(*cbcBack, Bytes(text.begin(), text.end()));
      EXPECT_EQ(*ecbBack, Bytes(text.begin(), text.end()));
    }
  }
}

// Damages one bit at a time and expects the padding check to notice. Key, IV and text are fixed,
// so the outcome is the same on every run; changing them could produce a damaged block that
// happens to end in valid padding.
TEST(CryptoAesTest, TamperedCipherTextFailsInsteadOfReturningGarbage) {
  const Bytes key = Pattern(16);
  const Bytes iv = Pattern(16);
  const Bytes plain = Pattern(32);  // two full blocks, so the last cipher block is all padding
  const Bytes cbc = AesCbcEncrypt(key, iv, plain).value();
  const Bytes ecb = AesEcbEncrypt(key, plain).value();

  Bytes lastBlockCbc = cbc;
  // Changing the last cipher block scrambles the whole decrypted pad block.
  lastBlockCbc.back() ^= 0x01;
  EXPECT_FALSE(AesCbcDecrypt(key, iv, lastBlockCbc).ok());

  Bytes lastBlockEcb = ecb;
  // Index 48 - 16 = 32, the first byte of the last block. ECB has no chaining, so only that block
  // is affected.
  lastBlockEcb[ecb.size() - kAesBlockSize] ^= 0x01;
  EXPECT_FALSE(AesEcbDecrypt(key, lastBlockEcb).ok());

  // In CBC a flip in the previous block flips the same plain bit: the last pad byte becomes
  // 0x10 ^ 0x20 = 0x30, which can never be valid padding.
  Bytes padByte = cbc;
  // Index 48 - 16 - 1 = 31, the last byte of the second block, which is XORed into the last byte
  // of the third. The result 0x30 is 48, above the largest pad count of 16.
  padByte[cbc.size() - kAesBlockSize - 1] ^= 0x20;
  EXPECT_FALSE(AesCbcDecrypt(key, iv, padByte).ok());
}

// Varies one size at a time and keeps the other arguments valid, so each failure comes from the
// size under test.
TEST(CryptoAesTest, WrongSizesFail) {
  const Bytes good16 = Pattern(16);
  // 40 bytes pad to 48, so every cut length further down is a true prefix. The same 16 bytes serve
  // as key and IV.
  const Bytes cipher = AesCbcEncrypt(good16, good16, Pattern(40)).value();
  for (size_t keySize : {0u, 8u, 15u, 17u, 31u, 33u, 64u}) {
    const Bytes key = Pattern(keySize);
    EXPECT_FALSE(AesCbcEncrypt(key, good16, good16).ok()) << keySize;
    EXPECT_FALSE(AesCbcDecrypt(key, good16, cipher).ok()) << keySize;
    EXPECT_FALSE(AesEcbEncrypt(key, good16).ok()) << keySize;
    EXPECT_FALSE(AesEcbDecrypt(key, cipher).ok()) << keySize;
  }
  for (size_t ivSize : {0u, 8u, 15u, 17u, 32u}) {
    const Bytes iv = Pattern(ivSize);
    EXPECT_FALSE(AesCbcEncrypt(good16, iv, good16).ok()) << ivSize;
    EXPECT_FALSE(AesCbcDecrypt(good16, iv, cipher).ok()) << ivSize;
  }
  // 0 is refused by the check for empty input, the others because they are not multiples of 16.
  for (size_t length : {0u, 1u, 15u, 17u, 47u}) {
    // The min keeps the range inside the cipher text if the sizes above are ever changed.
    const Bytes cut(cipher.begin(), cipher.begin() + static_cast<long>(std::min(length, cipher.size())));
    EXPECT_FALSE(AesCbcDecrypt(good16, good16, cut).ok()) << length;
    EXPECT_FALSE(AesEcbDecrypt(good16, cut).ok()) << length;
  }
}

// --- Base64 ----------------------------------------------------------------------------------

TEST(Base64Test, Rfc4648Vectors) {
  // The rows cover the three possible tails: one byte left over gives two pads, two bytes give
  // one, and none gives no pad.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
}

TEST(Base64Test, PadsAreNotCountedAsBytes) {
  // Eight characters decode to six bytes, the last of them standing for the pad; taking it off
  // leaves five.
  auto hello = Base64Decode("aGVsbG8=");
  ASSERT_TRUE(hello.ok());
  EXPECT_EQ(*hello, (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

TEST(Base64Test, RejectsMalformedText) {
  // Only up to two '=' at the very end count as pads, so in "Zm=v" and "====" a remaining '='
  // fails as a character outside the alphabet. In "Zh==" the h is 33, whose low four bits are
  // 0001; in "Zm9=" the 9 is 61, whose low two bits are 01. The text with a NUL passes its length
  // explicitly, because a plain literal would end at the NUL.
  const std::vector<std::string_view> bad = {
      "Zg", "Zg=", "Zm9vY", "Z===", "====", "Zg==Zg==", "Zm=v",  // lengths and pad placement
      "Zm9v\n", " Zm9v", "Zm9v!", "Zm-_",                         // outside the alphabet
      std::string_view("Zm\0v", 4), "Zm9\xc3",                    // NUL, a byte above 0x7f
      "Zh==", "Zm9=",                                             // bits under the pads set
  };
  for (std::string_view text : bad) EXPECT_FALSE(Base64Decode(text).ok()) << "\"" << text << "\"";
}

TEST(Base64Test, LargeBinaryRoundTripAcrossChunks) {
  // 200003 bytes take five encode chunks of up to 49152, and the text of 266672 characters takes
  // five decode chunks of up to 65536. The remainder after division by 3 is 2, hence one pad.
  const Bytes data = Pattern(200003);  // several internal chunks and a one-pad tail
  const std::string text = Base64Encode(data);
  EXPECT_EQ(text.size(), (data.size() + 2) / 3 * 4);
  // find returns the first '=', so finding it at the last index proves there is exactly one and
  // that no inner chunk was padded.
  EXPECT_EQ(text.find('='), text.size() - 1);  // padding only at the very end
  auto back = Base64Decode(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, data);
}

}  // namespace
}  // namespace engine
