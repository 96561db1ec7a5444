// Random identifiers for records that live in files (mods, saves).
#pragma once

#include <string>

namespace engine {

// 128 bits from the operating system's entropy as 8-4-4-4-12 lower-case hex digits.
std::string NewGuid();

}  // namespace engine
