// Base64 over OpenSSL's block coder. OpenSSL is lax about what it decodes (white space, pads that
// count as zero bytes), so the text is checked here first and the pads are taken off the count.
#include "engine/platform/base64.h"

#include <openssl/evp.h>

#include <algorithm>

#include "engine/platform/crypto.h"

namespace engine {
namespace {

// Multiples of 3 bytes / 4 characters, well under EVP's int lengths.
constexpr size_t kEncodeChunk = 3 * 16384;
constexpr size_t kDecodeChunk = 4 * 16384;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  const size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Number of '=' pads, or -1 when the text is not canonical padded Base64.
int CheckText(std::string_view text) {
  if (text.size() % 4 != 0) return -1;
  size_t pads = 0;
  while (pads < 2 && pads < text.size() && text[text.size() - 1 - pads] == '=') ++pads;
  const std::string_view body = text.substr(0, text.size() - pads);
  if (!std::all_of(body.begin(), body.end(), [](char c) { return SextetOf(c) >= 0; })) return -1;
  // The bits a pad stands for must be zero, so every byte string has exactly one encoding.
  if (pads > 0) {
    const int unusedMask = pads == 2 ? 0x0f : 0x03;
    if ((SextetOf(body.back()) & unusedMask) != 0) return -1;
  }
  return static_cast<int>(pads);
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  size_t written = 0;
  for (size_t pos = 0; pos < bytes.size(); pos += kEncodeChunk) {
    const size_t chunk = std::min(kEncodeChunk, bytes.size() - pos);
    written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                   bytes.data() + pos, static_cast<int>(chunk)));
  }
  out.resize(written);
  return out;
}

std::string Base64Encode(std::string_view text) { return Base64Encode(AsBytes(text)); }

Result<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  const int pads = CheckText(text);
  if (pads < 0) return Result<std::vector<uint8_t>>::Fail("not valid Base64");
  std::vector<uint8_t> out(text.size() / 4 * 3);
  size_t written = 0;
  for (size_t pos = 0; pos < text.size(); pos += kDecodeChunk) {
    const size_t chunk = std::min(kDecodeChunk, text.size() - pos);
    const int n = EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + pos),
                                  static_cast<int>(chunk));
    if (n < 0) return Result<std::vector<uint8_t>>::Fail("not valid Base64");
    written += static_cast<size_t>(n);
  }
  // EVP_DecodeBlock counts each '=' as a zero byte.
  out.resize(written - static_cast<size_t>(pads));
  return out;
}

}  // namespace engine
