/*
 * Loads the item table from JSON and answers lookups by name, by sellable type and by reveal
 * level. LoadItemDatabase reads the text and ParseItemDatabase turns it into a database, building
 * one definition per entry through FieldReader, which remembers the first error met in an object.
 * One bad definition fails the whole parse, so a caller gets a complete database or an error
 * message. Name lookups compare normalised forms in list order, and the pointers they return stay
 * owned by the database.
 */
#include "inventory/grid_item_database.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"

namespace game {

using engine::Json;

const GridItemData* GridItemDatabase::FindByName(std::string_view name) const {
  int index = IndexOfName(name);
  return index < 0 ? nullptr : items[static_cast<size_t>(index)].get();
}

// A linear scan that normalises the query once and then compares it with each definition's cached
// form: " MEDKIT" becomes "medkit" and matches "Medkit".
int GridItemDatabase::IndexOfName(std::string_view name) const {
  if (name.empty()) return -1;
  const std::string key = NormalizeItemName(name);
  for (size_t i = 0; i < items.size(); ++i) {
    const GridItemData* def = items[i].get();
    // Skipped entries still count towards i, so the result is a true position in items.
    if (!def || def->itemName().empty()) continue;
    // The cached form is safe to use: writing a name resets it.
    if (def->GetNormalizedName() == key) return static_cast<int>(i);
  }
  return -1;
}

// The pointers are borrowed from items and must not outlive those entries.
std::vector<const GridItemData*> GridItemDatabase::GetAllSellableItems() const {
  std::vector<const GridItemData*> out;
  for (const auto& def : items)
    if (def && IsSellableType(def->itemType)) out.push_back(def.get());
  return out;
}

// With the default list, level 4 reads 1.3 and level 5 falls through to defaultRevealDuration.
float GridItemDatabase::GetRevealDuration(int level) const {
  if (!levelRevealDurations) return defaultRevealDuration;
  if (level < 0) level = 0;
  const auto& d = *levelRevealDurations;
  // The size test must come first, as it guards the element access. A duration of 0 is accepted;
  // only negative entries fall back.
  if (static_cast<size_t>(level) < d.size() && d[static_cast<size_t>(level)] >= 0) return d[static_cast<size_t>(level)];
  return defaultRevealDuration;
}

std::filesystem::path DefaultItemTablePath() { return engine::Paths::AssetsPath() / "data" / "items.json"; }

namespace {

// Reads one optional field of an object; a present field of the wrong kind is an error.
class FieldReader {
 public:
  // Keeps a reference to obj, so the JSON object must outlive the reader. The where text is the
  // prefix of its error message.
  FieldReader(const Json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  // Only the first failure is kept. Callers can therefore read all fields in a row and check ok()
  // once at the end, and the message still names the earliest problem.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = where_ + ": " + what;
  }

  // An explicit null counts as absent, so the field keeps the default its record was built with.
  const Json* Find(const char* key) const {
    auto it = obj_.find(key);
    return it == obj_.end() || it->is_null() ? nullptr : &*it;
  }

  // Leaves out untouched when the key is absent or the value is refused. The limits are inclusive:
  // with min 1 and max 16, a width of 16 passes and 17 fails.
  void Int(const char* key, int32_t& out, int32_t min = std::numeric_limits<int32_t>::min(),
           int32_t max = std::numeric_limits<int32_t>::max()) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_number_integer()) return Fail(std::string(key) + " must be an integer");
    // Read as 64-bit so the range is tested before narrowing: 3000000000 is reported as out of
    // range and not cut down to 32 bits.
    auto v = j->get<int64_t>();
    if (v < min || v > max) return Fail(std::string(key) + " out of range");
    out = static_cast<int32_t>(v);
  }
  void Float(const char* key, float& out) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_number()) return Fail(std::string(key) + " must be a number");
    double v = j->get<double>();
    // Checked while still a double, because converting a value beyond the float range is undefined
    // behaviour.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
      return Fail(std::string(key) + " out of range");
    out = static_cast<float>(v);
  }
  void Bool(const char* key, bool& out) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_boolean()) return Fail(std::string(key) + " must be true or false");
    out = j->get<bool>();
  }
  void String(const char* key, std::string& out) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_string()) return Fail(std::string(key) + " must be a string");
    out = j->get<std::string>();
  }
  void Strings(const char* key, std::optional<std::vector<std::string>>& out) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_array()) return Fail(std::string(key) + " must be an array of strings");
    // Collected in a local list so that a bad element halfway through leaves out unchanged. An
    // empty array gives a present, empty list, which differs from none.
    std::vector<std::string> list;
    for (const Json& e : *j) {
      if (!e.is_string()) return Fail(std::string(key) + " must be an array of strings");
      list.push_back(e.get<std::string>());
    }
    out = std::move(list);
  }
  // A nested object, or nullptr when absent; a non-object is an error.
  const Json* Object(const char* key) {
    const Json* j = Find(key);
    if (j && !j->is_object()) {
      Fail(std::string(key) + " must be an object");
      return nullptr;
    }
    return j;
  }

 private:
  const Json& obj_;
  std::string where_;
  std::string error_;
};

// Uses its own reader and hands its error to the parent, which adds its own prefix. A bad damage
// value in a weapon of entry 3 is reported by the weapon as "items[3].weaponData:
// items[3].weaponData.currentBulletData: damage must be an integer". The record is returned even
// on failure, so the caller has to check its own reader.
GridItemData::BulletData ReadBullet(const Json& j, FieldReader& parent, const std::string& where) {
  FieldReader r(j, where);
  GridItemData::BulletData b;
  r.String("name", b.name);
  r.Int("level", b.level);
  r.Int("damage", b.damage);
  if (!r.ok()) parent.Fail(r.error());
  return b;
}

GridItemData::WeaponData ReadWeapon(const Json& j, FieldReader& parent, const std::string& where) {
  FieldReader r(j, where);
  GridItemData::WeaponData w;
  r.String("name", w.name);
  r.String("bulletName", w.bulletName);
  r.Int("maxBulletCount", w.maxBulletCount, 0);
  r.Int("bulletCount", w.bulletCount, 0);
  r.Strings("bullets", w.bullets);
  if (const Json* b = r.Object("currentBulletData"))
    w.currentBulletData = ReadBullet(*b, r, where + ".currentBulletData");
  r.Float("reloadTime", w.reloadTime);
  // Must follow the nested bullet read, because an error in the bullet reaches the definition only
  // through r.
  if (!r.ok()) parent.Fail(r.error());
  return w;
}

GridItemData::ArmorData ReadArmor(const Json& j, FieldReader& parent, const std::string& where) {
  FieldReader r(j, where);
  GridItemData::ArmorData a;
  r.Float("armorValue", a.armorValue);
  r.Float("maxArmorValue", a.maxArmorValue);
  r.Float("currentMaxArmorValue", a.currentMaxArmorValue);
  r.Float("armorLevel", a.armorLevel);
  if (!r.ok()) parent.Fail(r.error());
  return a;
}

// Accepts a type name or a number from 0 to 13. When the key is absent the definition keeps its
// default type.
void ReadItemType(FieldReader& r, GridItemData& def) {
  const Json* j = r.Find("itemType");
  if (!j) return;
  if (j->is_string()) {
    auto t = ItemTypeFromName(j->get<std::string>());
    if (!t) return r.Fail("unknown itemType " + j->get<std::string>());
    def.itemType = *t;
    return;
  }
  int32_t v = 0;
  r.Int("itemType", v, 0, GridItemData::kItemTypeCount - 1);
  // After a failed Int, v is still 0 and a valid type is stored, but the recorded error makes
  // ReadDefinition refuse the entry.
  def.itemType = static_cast<ItemType>(v);
}

// Reads every field even after an error and decides only at the end, so a partly filled definition
// is never returned.
engine::Result<std::unique_ptr<GridItemData>> ReadDefinition(const Json& j, const std::string& where) {
  using R = engine::Result<std::unique_ptr<GridItemData>>;
  if (!j.is_object()) return R::Fail(where + ": expected an object");
  FieldReader r(j, where);
  auto def = std::make_unique<GridItemData>();
  std::string name;
  r.String("itemName", name);
  // Tests the normalised form, so a missing name and one made only of blanks are both refused.
  // Lookups match on that form.
  if (r.ok() && NormalizeItemName(name).empty()) r.Fail("itemName must not be empty");
  def->SetItemName(std::move(name));
  r.Strings("modificationItems", def->modificationItems);
  ReadItemType(r, *def);
  if (const Json* w = r.Object("weaponData")) def->weaponData = ReadWeapon(*w, r, where + ".weaponData");
  if (const Json* b = r.Object("bulletData")) def->bulletData = ReadBullet(*b, r, where + ".bulletData");
  if (const Json* a = r.Object("armorData")) def->armorData = ReadArmor(*a, r, where + ".armorData");
  if (const Json* k = r.Object("armorRepairKitData")) {
    FieldReader kr(*k, where + ".armorRepairKitData");
    GridItemData::ArmorRepairKitData kit;
    kr.String("name", kit.name);
    kr.Int("level", kit.level);
    if (!kr.ok()) r.Fail(kr.error());
    def->armorRepairKitData = kit;
  }
  r.String("icon", def->icon);
  r.Int("maxCount", def->maxCount, 0);
  r.Int("count", def->count, 0);
  // An absent width or height stays 1; a present one must be from 1 to kMaxItemSide.
  r.Int("width", def->width, 1, kMaxItemSide);
  r.Int("height", def->height, 1, kMaxItemSide);
  r.Bool("rotatable", def->rotatable);
  r.Int("value", def->value, 0);
  r.String("description", def->description);
  r.Bool("isCustomLevel", def->isCustomLevel);
  r.Int("customLevel", def->customLevel);
  r.Float("spawnProbability", def->spawnProbability);
  r.Int("spawnCountMin", def->spawnCountMin);
  r.Int("spawnCountMax", def->spawnCountMax);
  r.Float("weight", def->weight);
  if (!r.ok()) return R::Fail(r.error());
  return def;
}

// insert reports false in second when the normalised name was already seen, so "Medkit" followed
// by " medkit " warns about the latter. Both entries stay in the table, but name lookups stop at
// the first. The pass also fills the name cache of every definition it visits.
void WarnAboutDuplicates(const GridItemDatabase& db) {
  std::unordered_set<std::string> seen;
  for (const auto& def : db.items)
    if (def && !seen.insert(def->GetNormalizedName()).second)
      engine::Log::Warning("[GridItemDatabase] 物品名重复，只有第一个生效: " + def->itemName());
}

}  // namespace

engine::Result<std::shared_ptr<GridItemDatabase>> ParseItemDatabase(std::string_view jsonText) {
  using R = engine::Result<std::shared_ptr<GridItemDatabase>>;
  // Checked before parsing, so an oversized text costs no parsing work.
  if (jsonText.size() > kMaxItemTableBytes) return R::Fail("item table: file too large");
  auto parsed = engine::ParseJson(jsonText);
  if (!parsed) return R::Fail("item table: " + parsed.error());
  if (!parsed->is_object()) return R::Fail("item table: expected an object");
  auto db = std::make_shared<GridItemDatabase>();
  FieldReader top(*parsed, "item table");
  // An absent or null key keeps the built-in list. An empty array replaces it, and then every
  // level uses defaultRevealDuration.
  if (const Json* d = top.Find("levelRevealDurations")) {
    if (!d->is_array()) return R::Fail("item table: levelRevealDurations must be an array");
    std::vector<float> durations;
    for (const Json& e : *d) {
      // Negative durations are let through here, as GetRevealDuration treats them as unset.
      if (!e.is_number() || !std::isfinite(e.get<double>())) return R::Fail("item table: bad reveal duration");
      durations.push_back(static_cast<float>(e.get<double>()));
    }
    db->levelRevealDurations = std::move(durations);
  }
  top.Float("defaultRevealDuration", db->defaultRevealDuration);
  if (!top.ok()) return R::Fail(top.error());
  const Json* items = top.Find("items");
  if (items && !items->is_array()) return R::Fail("item table: items must be an array");
  if (items && items->size() > kMaxItemDefinitions) return R::Fail("item table: too many items");
  // A missing items key leaves a null pointer, which the loop condition tests first; the result is
  // a database without definitions.
  for (size_t i = 0; items && i < items->size(); ++i) {
    const Json& entry = (*items)[i];
    if (entry.is_null()) {
      // The null keeps its slot, so positions in db->items equal positions in the JSON array, as
      // do the indexes in error messages.
      db->items.push_back(nullptr);
      continue;
    }
    auto def = ReadDefinition(entry, "items[" + std::to_string(i) + "]");
    if (!def) return R::Fail("item table: " + def.error());
    db->items.push_back(std::move(def.value()));
  }
  WarnAboutDuplicates(*db);
  return db;
}

engine::Result<std::shared_ptr<GridItemDatabase>> LoadItemDatabase(const std::filesystem::path& file) {
  // Passes the same byte limit that ParseItemDatabase applies to its text; a read error is
  // returned with its message unchanged.
  auto text = engine::Files::ReadAllText(file, kMaxItemTableBytes);
  if (!text) return engine::Result<std::shared_ptr<GridItemDatabase>>::Fail(text.error());
  return ParseItemDatabase(text.value());
}

}  // namespace game
