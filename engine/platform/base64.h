// Base64, standard alphabet with '=' padding, no line breaks. Decoding is strict: it refuses
// characters outside the alphabet, white space, misplaced padding and lengths that are not a
// multiple of four.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view text);
Result<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine
