// Test helper: an archive exactly as given, names and all, for archives the engine's writer
// refuses to make (names climbing out, absolute names, traditional encryption).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct RawEntry {
  std::string name;
  std::vector<uint8_t> data;
  uint16_t encryption = 0;  // a ZIP_EM_* method; 0 stores the entry plainly
  std::string password{};
  bool symlink = false;  // stored as a Unix link whose target is `data`
};

// Empty when libzip refuses an entry.
std::vector<uint8_t> RawZip(const std::vector<RawEntry>& entries);

}  // namespace engine
