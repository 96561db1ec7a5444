// Digests (MD5, SHA-1, SHA-256) and AES ciphers (CBC and ECB, PKCS#7 padding) over OpenSSL EVP.
// Text is hashed as the bytes it holds (UTF-8 for the game's strings), never re-encoded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

using Md5Digest = std::array<uint8_t, 16>;
using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;

// The bytes of a text as they are stored (no copy, no re-encoding).
inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Md5Digest Md5(std::span<const uint8_t> bytes);
Md5Digest Md5(std::string_view text);
Sha1Digest Sha1(std::span<const uint8_t> bytes);
Sha1Digest Sha1(std::string_view text);
Sha256Digest Sha256(std::span<const uint8_t> bytes);
Sha256Digest Sha256(std::string_view text);

// Lower-case hex, two digits per byte.
std::string ToHex(std::span<const uint8_t> bytes);
std::string Md5Hex(std::string_view utf8);
// Base64 of the SHA-256 digest: the form of the game's integrity values.
std::string Sha256Base64(std::string_view utf8);

// AES with PKCS#7 padding. The key size picks AES-128/192/256 (16, 24 or 32 bytes); CBC takes a
// 16-byte IV. Wrong sizes, a cipher text that is not whole blocks, or bad padding are failures.
// Padding is no integrity check: a tampered text passes it about once in 256 tries, so anything
// that must not be forged needs a digest or MAC beside it.
constexpr size_t kAesBlockSize = 16;

Result<std::vector<uint8_t>> AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> plain);
Result<std::vector<uint8_t>> AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> cipher);
Result<std::vector<uint8_t>> AesEcbEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> plain);
Result<std::vector<uint8_t>> AesEcbDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> cipher);

}  // namespace engine
