#include "engine/platform/json.h"

#include <algorithm>
#include <charconv>

namespace engine {
namespace {
// The deepest nesting of arrays and objects, outside strings. A pre-scan keeps the parser itself
// on its fast path (a parse callback makes nlohmann rescan parent arrays: quadratic).
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}
}  // namespace

Result<Json> ParseJson(std::string_view text) {
  // Deep input is refused before anything is built (the parser recurses).
  if (NestingDepth(text) > kMaxJsonDepth) {
    return Result<Json>::Fail("JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    return Result<Json>::Fail(std::string("JSON: ") + e.what());
  } catch (const std::exception& e) {
    return Result<Json>::Fail(std::string("JSON: ") + e.what());
  }
}

std::string DumpJson(const Json& json, int indent) {
  return json.dump(indent, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

namespace json_detail {

double FloatForJson(float value) {
  char buffer[32];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double shortest = value;
  std::from_chars(buffer, written.ptr, shortest);
  return shortest;
}

}  // namespace json_detail
}  // namespace engine
