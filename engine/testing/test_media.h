// Small media files built in tests.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::testing_media {

// A mono 16-bit WAV of `frames` samples at `rate`.
inline std::vector<uint8_t> MakeWav(int frames, int rate) {
  // Bytes go out lowest first whatever the host's order, as WAV requires: 44100 (0xAC44) becomes
  // 44 AC 00 00.
  auto put32 = [](std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [](std::vector<uint8_t>& b, uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
  std::vector<uint8_t> b;
  // Two bytes per sample: 100 frames give 200 data bytes and a RIFF size of 236.
  uint32_t data = static_cast<uint32_t>(frames) * 2;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, 1);
  put32(b, static_cast<uint32_t>(rate));
  put32(b, static_cast<uint32_t>(rate) * 2);
  put16(b, 2);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, data);
  // A repeatable ramp rather than silence. Read as signed samples it turns negative at i = 886,
  // where 886 * 37 = 32782 passes 32767.
  for (int i = 0; i < frames; ++i) put16(b, static_cast<uint16_t>(i * 37));
  return b;
}

}  // namespace engine::testing_media
