// UTF-8 decoding and encoding for code that checks characters of outside text (names, keys).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// One decoded code point and its byte length; malformed bytes decode as themselves (length 1)
// with ok == false, so a caller may pass them through unchanged.
struct Utf8Decoded {
  char32_t cp;
  size_t length;
  bool ok;
};

// The code point starting at byte i (i < s.size()); overlong forms and surrogates are malformed.
Utf8Decoded DecodeUtf8At(std::string_view s, size_t i);
void AppendUtf8(std::string& out, char32_t cp);
// Every byte belongs to a well-formed code point.
bool IsValidUtf8(std::string_view s);

}  // namespace engine
