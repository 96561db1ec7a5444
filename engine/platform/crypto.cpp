// Digests and AES over OpenSSL EVP. Sizes are checked here so OpenSSL never sees a key or IV of the
// wrong length, and large inputs are fed in chunks because EVP lengths are int.
#include "engine/platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/base64.h"

namespace engine {
namespace {

constexpr size_t kCipherChunk = size_t{1} << 20;  // well under INT_MAX, big enough to be cheap
constexpr size_t kCbcIvSize = 16;

// Hashes in one call. The algorithm must produce exactly N bytes, because the length is compared
// only after OpenSSL has written into the array. A failure is logged and gives N zero bytes; the
// caller gets no other sign of it.
template <size_t N>
std::array<uint8_t, N> Digest(const EVP_MD* md, std::span<const uint8_t> bytes) {
  std::array<uint8_t, N> out{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1 || length != N) {
    Log::Error("digest failed in OpenSSL");
    out.fill(0);
  }
  return out;
}

// Picks the cipher from the key length in bytes. Null for other lengths, which Aes turns into a
// failure before OpenSSL reads the key.
const EVP_CIPHER* AesCipher(size_t keySize, bool cbc) {
  switch (keySize) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: return nullptr;
  }
}

// Lets unique_ptr free the context on every return path of RunCipher.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One pass of encryption or decryption with PKCS#7 padding (OpenSSL's default).
Result<std::vector<uint8_t>> RunCipher(const EVP_CIPHER* cipher, std::span<const uint8_t> key,
                                       const uint8_t* iv, std::span<const uint8_t> in, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1) {
    return Result<std::vector<uint8_t>>::Fail("cipher set-up failed");
  }
  // Padding adds at most one block, so this is enough for both directions: 40 bytes get a buffer
  // of 56 and encrypt to 48.
  std::vector<uint8_t> out(in.size() + kAesBlockSize);
  size_t written = 0;
  bool ok = true;
  // The context carries the chaining value and any partial block from one chunk to the next, so
  // splitting the input does not change the result. Empty input skips the loop, and the final call
  // alone writes the pad block.
  for (size_t pos = 0; ok && pos < in.size(); pos += kCipherChunk) {
    const int chunk = static_cast<int>(std::min(kCipherChunk, in.size() - pos));
    int n = 0;
    // The count written can differ from the chunk size: when decrypting, the last block is held
    // back until the final call. The write position therefore moves by n, not by chunk.
    ok = EVP_CipherUpdate(ctx.get(), out.data() + written, &n, in.data() + pos, chunk) == 1;
    written += static_cast<size_t>(n);
  }
  int tail = 0;
  // Encrypting, this writes the last padded block; decrypting, it checks the padding and releases
  // what remains of the held block. For 48 bytes of cipher text holding 40 of plain text, the
  // updates give 32 and this gives 8.
  ok = ok && EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) == 1;
  if (!ok) {
    OPENSSL_cleanse(out.data(), out.size());  // never leave a half-decrypted text behind
    return Result<std::vector<uint8_t>>::Fail(encrypt ? "encryption failed" : "bad padding or wrong key");
  }
  out.resize(written + static_cast<size_t>(tail));
  return out;
}

// Shared by both modes. The IV arrives as a bare pointer without a length, so CBC calls come
// through AesCbc, which checks it, and ECB passes null.
Result<std::vector<uint8_t>> Aes(std::span<const uint8_t> key, const uint8_t* iv, std::span<const uint8_t> in,
                                 bool cbc, bool encrypt) {
  const EVP_CIPHER* cipher = AesCipher(key.size(), cbc);
  if (!cipher) return Result<std::vector<uint8_t>>::Fail("AES key must be 16, 24 or 32 bytes");
  // Encryption takes any length, but padded cipher text has at least one block. Empty input needs
  // its own test because 0 % 16 is 0.
  if (!encrypt && (in.empty() || in.size() % kAesBlockSize != 0)) {
    return Result<std::vector<uint8_t>>::Fail("cipher text is not whole AES blocks");
  }
  return RunCipher(cipher, key, iv, in, encrypt);
}

// The IV length is checked while it is still known; OpenSSL reads 16 bytes from the pointer
// whatever the span held.
Result<std::vector<uint8_t>> AesCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                    std::span<const uint8_t> in, bool encrypt) {
  if (iv.size() != kCbcIvSize) return Result<std::vector<uint8_t>>::Fail("AES-CBC IV must be 16 bytes");
  return Aes(key, iv.data(), in, /*cbc=*/true, encrypt);
}

}  // namespace

Md5Digest Md5(std::span<const uint8_t> bytes) { return Digest<16>(EVP_md5(), bytes); }
Md5Digest Md5(std::string_view text) { return Md5(AsBytes(text)); }
Sha1Digest Sha1(std::span<const uint8_t> bytes) { return Digest<20>(EVP_sha1(), bytes); }
Sha1Digest Sha1(std::string_view text) { return Sha1(AsBytes(text)); }
Sha256Digest Sha256(std::span<const uint8_t> bytes) { return Digest<32>(EVP_sha256(), bytes); }
Sha256Digest Sha256(std::string_view text) { return Sha256(AsBytes(text)); }

std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first, so 0xa5 becomes "a5".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

std::string Md5Hex(std::string_view utf8) { return ToHex(Md5(utf8)); }
// Encodes the 32 raw digest bytes, not their hex form, which gives 44 characters ending in one
// '='.
std::string Sha256Base64(std::string_view utf8) { return Base64Encode(Sha256(utf8)); }

Result<std::vector<uint8_t>> AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> plain) {
  return AesCbc(key, iv, plain, /*encrypt=*/true);
}

Result<std::vector<uint8_t>> AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> cipher) {
  return AesCbc(key, iv, cipher, /*encrypt=*/false);
}

Result<std::vector<uint8_t>> AesEcbEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> plain) {
  return Aes(key, nullptr, plain, /*cbc=*/false, /*encrypt=*/true);
}

Result<std::vector<uint8_t>> AesEcbDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> cipher) {
  return Aes(key, nullptr, cipher, /*cbc=*/false, /*encrypt=*/false);
}

}  // namespace engine
