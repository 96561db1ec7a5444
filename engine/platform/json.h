// JSON records: nlohmann's ordered_json (fields keep declaration order), parsing that reports a
// failure instead of throwing, and GAME_JSON_RECORD, which declares a record's fields once.
//
//   struct MapData { std::string mapName; int mapMode = 0; std::string authorId; };
//   GAME_JSON_RECORD(MapData, mapName, mapMode, authorId)   // in MapData's namespace
//
//   Result<MapData> map = ReadRecord<MapData>(text);        // missing / wrong-typed fields keep
//   std::string text = WriteRecord(map.value());            // the record's default values
//
// Field values may be bool, integers (refused when out of range or fractional), floats, enums
// (as their number), std::string, other records and std::vector of any of these; other types go
// through nlohmann's own conversion, and a conversion error keeps the default.
#pragma once

#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace engine {

using Json = nlohmann::ordered_json;

// Deeper input is refused: writing and reading records recurse per level.
inline constexpr int kMaxJsonDepth = 256;

Result<Json> ParseJson(std::string_view text);
// UTF-8 is written as is (not \u-escaped); invalid UTF-8 becomes U+FFFD instead of throwing.
std::string DumpJson(const Json& json, int indent = -1);

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
concept Record = requires(const T* p) { GameJsonIsRecord(p); };

// The float's shortest decimal form as a double, so 0.1f is written "0.1", not 0.10000000149011612.
double FloatForJson(float value);

template <class T>
bool ReadInteger(const Json& j, T& out) {
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (!std::in_range<T>(v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  if (j.is_number_integer()) {
    auto v = j.get<int64_t>();
    if (!std::in_range<T>(v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  // Some writers send whole numbers as 5.0; a fraction is a type error.
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (!j.is_number_float()) return false;
  double d = j.get<double>();
  if (d != std::trunc(d) || std::fabs(d) > kExactLimit) return false;
  auto v = static_cast<int64_t>(d);
  if (!std::in_range<T>(v)) return false;
  out = static_cast<T>(v);
  return true;
}

// Writes out only when j holds a value of T's kind; otherwise leaves it and returns false.
template <class T>
bool ReadValue(const Json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (!ReadInteger(j, raw)) return false;
    out = static_cast<T>(raw);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return ReadInteger(j, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return false;
    out = static_cast<T>(j.get<double>());
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return false;
    out = j.get_ref<const std::string&>();
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return false;
    T items;
    items.reserve(j.size());
    for (const Json& element : j) {
      typename T::value_type item{};
      if (!ReadValue(element, item)) return false;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  } else if constexpr (Record<T>) {
    if (!j.is_object()) return false;
    from_json(j, out);  // in place: the nested record's missing fields keep their values
    return true;
  } else {
    try {
      T value = j.get<T>();
      out = std::move(value);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
}

template <class T>
Json WriteValue(const T& value) {
  if constexpr (std::is_same_v<T, float>) {
    return std::isfinite(value) ? Json(FloatForJson(value)) : Json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    Json array = Json::array();
    for (const typename T::value_type& element : value) array.push_back(WriteValue(element));
    return array;
  } else {
    return Json(value);
  }
}

template <class T>
void ReadField(const Json& j, const char* name, T& field) {
  auto it = j.find(name);
  if (it != j.end()) ReadValue(*it, field);
}

template <class T>
void WriteField(Json& j, const char* name, const T& field) {
  j[name] = WriteValue(field);
}

}  // namespace json_detail

template <class T>
Result<T> RecordFromJson(const Json& parsed) {
  static_assert(json_detail::Record<T>, "declare the type with GAME_JSON_RECORD");
  if (!parsed.is_object()) return Result<T>::Fail("JSON: expected an object");
  try {
    T record{};
    json_detail::ReadValue(parsed, record);
    return record;
  } catch (const std::exception& e) {
    return Result<T>::Fail(std::string("JSON: ") + e.what());
  }
}

template <class T>
Result<T> ReadRecord(std::string_view text) {
  Result<Json> parsed = ParseJson(text);
  if (!parsed) return Result<T>::Fail(parsed.error());
  return RecordFromJson<T>(*parsed);
}

template <class T>
std::string WriteRecord(const T& record, int indent = -1) {
  static_assert(json_detail::Record<T>, "declare the type with GAME_JSON_RECORD");
  return DumpJson(json_detail::WriteValue(record), indent);
}

}  // namespace engine

#define GAME_JSON_WRITE_FIELD(field) \
  ::engine::json_detail::WriteField(gameJsonOut, #field, gameJsonRecord.field);
#define GAME_JSON_READ_FIELD(field) \
  ::engine::json_detail::ReadField(gameJsonIn, #field, gameJsonRecord.field);

// Declares to_json/from_json for Type's fields, in the order given (up to 63 fields). Use it in
// Type's namespace so that lookup finds the functions.
#define GAME_JSON_RECORD(Type, ...)                                                     \
  [[maybe_unused]] inline constexpr bool GameJsonIsRecord(const Type*) { return true; } \
  inline void to_json(::engine::Json& gameJsonOut, const Type& gameJsonRecord) {        \
    gameJsonOut = ::engine::Json::object();                                             \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(GAME_JSON_WRITE_FIELD, __VA_ARGS__))       \
  }                                                                                     \
  inline void from_json(const ::engine::Json& gameJsonIn, Type& gameJsonRecord) {       \
    if (!gameJsonIn.is_object()) return;                                                \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(GAME_JSON_READ_FIELD, __VA_ARGS__))        \
  }
