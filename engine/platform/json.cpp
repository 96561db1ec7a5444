#include "engine/platform/json.h"

#include <charconv>

namespace engine {
namespace {
struct TooDeep {};
}  // namespace

Result<Json> ParseJson(std::string_view text) {
  // nlohmann reports the depth of every value it opens; deep input is stopped before it is built.
  auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxJsonDepth) throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limitDepth);
  } catch (const Json::parse_error& e) {
    return Result<Json>::Fail(std::string("JSON: ") + e.what());
  } catch (const TooDeep&) {
    return Result<Json>::Fail("JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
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
