/*
 * Runs two record types through the JSON layer and checks what is written, what is read back and
 * what is refused. Weapon is nested in MapData both directly and in a vector, so a single
 * ReadRecord call passes through parsing, field lookup and the recursive value readers. Reading
 * starts from a default-constructed record, which is why the tests compare against MapData{} with
 * a few fields changed. The defaulted equality operators make such a comparison cover each field.
 */
#include "engine/platform/json.h"

#include <gtest/gtest.h>

#include <functional>

namespace engine::json_records {

enum class Team { Red = 0, Blue = 1 };

struct Weapon {
  std::string name;
  int ammo = 30;
  float damage = 1.5f;
  bool operator==(const Weapon&) const = default;
};
GAME_JSON_RECORD(Weapon, name, ammo, damage)

// Fields deliberately not in alphabetical order.
struct MapData {
  std::string mapName = "untitled";
  int mapMode = 2;
  std::string authorId;
  bool isPublic = true;
  int64_t createdAt = 0;
  Team team = Team::Blue;
  // These differ from Weapon's own defaults, so a partly filled "primary" shows which ones
  // survive. Reading {"ammo":99} changes this object in place and leaves "pistol" and 2.0 as they
  // are.
  Weapon primary{"pistol", 12, 2.0f};
  std::vector<Weapon> loadout;
  std::vector<int> spawnIds;
  bool operator==(const MapData&) const = default;
};
GAME_JSON_RECORD(MapData, mapName, mapMode, authorId, isPublic, createdAt, team, primary, loadout,
                 spawnIds)

}  // namespace engine::json_records

namespace engine {
namespace {

using json_records::MapData;
using json_records::Team;
using json_records::Weapon;

TEST(JsonTest, FieldsAreWrittenInDeclarationOrder) {
  // 0.1f widened to double would print as 0.10000000149011612; the expected 0.1 shows that the
  // shortest float form is written.
  EXPECT_EQ(WriteRecord(Weapon{"AK", 30, 0.1f}), R"({"name":"AK","ammo":30,"damage":0.1})");
  auto parsed = ParseJson(WriteRecord(MapData{}));
  ASSERT_TRUE(parsed) << parsed.error();
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mapName", "mapMode", "authorId", "isPublic", "createdAt",
                                            "team", "primary", "loadout", "spawnIds"}));
}

// Each text reads as the record's defaults changed by `expect`; anything else stays default.
TEST(JsonTest, MissingAndWrongTypedFieldsKeepDefaults) {
  // A bad value affects only its own field and never fails the read. 4294967296 is 2^32, too large
  // for the int mapMode, which stays 2, but it fits the 64-bit createdAt. The whole number 4.0 is
  // accepted while 3.5 is not. Vectors are all or nothing: the 5 in the loadout discards the valid
  // weapon before it. Their elements start from Weapon{}, so {"name":"a"} gets 30 ammo and not the
  // 12 of primary.
  struct Case {
    const char* text;
    std::function<void(MapData&)> expect;
  };
  const Case cases[] = {
      {R"({})", [](MapData&) {}},
      {R"({"unknown":1,"mapName":"x"})", [](MapData& m) { m.mapName = "x"; }},
      {R"({"mapName":null,"authorId":7})", [](MapData&) {}},
      {R"({"mapMode":"3"})", [](MapData&) {}},
      {R"({"mapMode":3.5})", [](MapData&) {}},
      {R"({"mapMode":4.0})", [](MapData& m) { m.mapMode = 4; }},
      {R"({"mapMode":4294967296})", [](MapData&) {}},
      {R"({"mapMode":-2147483648})", [](MapData& m) { m.mapMode = -2147483648; }},
      {R"({"createdAt":4294967296})", [](MapData& m) { m.createdAt = 4294967296; }},
      {R"({"isPublic":1})", [](MapData&) {}},
      {R"({"isPublic":false})", [](MapData& m) { m.isPublic = false; }},
      {R"({"team":0})", [](MapData& m) { m.team = Team::Red; }},
      {R"({"team":"Red"})", [](MapData&) {}},
      {R"({"primary":{"ammo":99}})", [](MapData& m) { m.primary.ammo = 99; }},
      {R"({"primary":[1,2]})", [](MapData&) {}},
      {R"({"primary":{"damage":"high","name":"AK"}})", [](MapData& m) { m.primary.name = "AK"; }},
      {R"({"loadout":[{"name":"a"},5]})", [](MapData&) {}},
      {R"({"loadout":[{"name":"a"},{}]})", [](MapData& m) { m.loadout = {Weapon{"a"}, Weapon{}}; }},
      {R"({"spawnIds":[1,"2"]})", [](MapData&) {}},
      {R"({"spawnIds":{"0":1}})", [](MapData&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = ReadRecord<MapData>(c.text);
    ASSERT_TRUE(read) << read.error();
    MapData expected;
    c.expect(expected);
    EXPECT_TRUE(*read == expected) << WriteRecord(*read);
  }
}

TEST(JsonTest, NestedAndVectorRecordsRoundTrip) {
  MapData map;
  map.mapName = "沙漠 2";
  map.mapMode = -1;
  map.authorId = "u-123";
  map.isPublic = false;
  // Needs more than 32 bits, so a narrowing conversion on either side would show up.
  map.createdAt = 1'700'000'000'123;
  map.team = Team::Red;
  map.primary = {"sniper", 5, 95.25f};
  // 0.3f and 33.3f have no exact binary form. They compare equal only because the shortest decimal
  // that is written converts back to the same float.
  map.loadout = {{"刀", 0, 0.3f}, {"rifle", 120, 33.3f}};
  map.spawnIds = {3, 1, 2};
  // An indent of -1 writes a single line and 2 writes indented text; both must read back alike.
  for (int indent : {-1, 2}) {
    auto back = ReadRecord<MapData>(WriteRecord(map, indent));
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(*back == map) << WriteRecord(*back);
  }
}

TEST(JsonTest, GarbageIsAFailureWithAMessage) {
  // "[1,2]" and "\"text\"" are valid JSON and fail only because a record must be an object. The
  // 100000 brackets are refused by the depth scan before the parser runs.
  const std::string cases[] = {"", "not json", "{", R"({"a":})", R"({"a":1}x)", "[1,2]", "\"text\"",
                               "{\"a\":\"\xff\xfe\"}", std::string(100000, '[')};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    auto read = ReadRecord<MapData>(text);
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.error().empty());
  }
  EXPECT_FALSE(ParseJson(std::string(100000, '[')));
  // Exactly 256 levels pass, since only a depth above kMaxJsonDepth is refused.
  std::string deepButAllowed = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(ParseJson(deepButAllowed));
}

TEST(JsonTest, ChineseTextIsKeptUnescaped) {
  MapData map;
  map.mapName = "测试地图";
  std::string text = WriteRecord(map);
  EXPECT_NE(text.find("\"测试地图\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\\u"), std::string::npos);

  const std::string ordered = R"({"名字":"张三","a":[1,2],"b":{"z":true,"y":null}})";
  auto parsed = ParseJson(ordered);
  ASSERT_TRUE(parsed);
  // Equality also needs the keys in their input order; a sorting JSON type would move "a" to the
  // front.
  EXPECT_EQ(DumpJson(*parsed), ordered);
  // Text with broken UTF-8 still dumps instead of throwing.
  EXPECT_FALSE(DumpJson(Json(std::string("bad \xff"))).empty());
}

}  // namespace
}  // namespace engine
