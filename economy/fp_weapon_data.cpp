/*
 * Turns the authored weapon JSON into records and keeps each weapon's owned count in the key-value
 * store. LoadWeapons reads the file under a size limit and passes the text to ReadWeapons, which
 * converts record by record; the first bad one fails the whole list, so a caller gets either all
 * weapons or an error. The count methods keep nothing in the record: each builds an OwnedCount
 * from weaponName, which is why they can be const and why records with the same weaponName share
 * one count.
 */
#include "economy/fp_weapon_data.h"

#include <cmath>
#include <exception>

#include "economy/owned_count.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"

namespace {

constexpr const char* kWeaponHashPrefix = "WeaponHash_";
constexpr std::uintmax_t kMaxWeaponFileBytes = 4u * 1024 * 1024;

OwnedCount CountOf(const FP_WeaponData& weapon) { return OwnedCount(weapon.weaponName, kWeaponHashPrefix); }

// [x, y, z] of finite numbers; anything else keeps the default, as for the other fields.
void ReadVector3(const engine::Json& record, const char* name, engine::Vector3& out) {
  auto it = record.find(name);
  if (it == record.end() || !it->is_array() || it->size() != 3) return;
  // Filled separately and copied at the end, so a bad third element cannot leave the default half
  // overwritten.
  engine::Vector3 v;
  for (int i = 0; i < 3; ++i) {
    const engine::Json& c = (*it)[static_cast<size_t>(i)];
    if (!c.is_number()) return;
    v[i] = static_cast<float>(c.get<double>());
    // Tested after narrowing to float: 1e39 is finite as a double but becomes infinite here.
    if (!std::isfinite(v[i])) return;
  }
  out = v;
}

engine::Result<FP_WeaponData> ReadWeaponRecord(const engine::Json& j, size_t index) {
  using R = engine::Result<FP_WeaponData>;
  if (!j.is_object()) return R::Fail(engine::Format("武器数据第 {0} 项不是对象", index));
  FP_WeaponData data;
  from_json(j, data);
  // The vectors are not in the record's field list, so from_json leaves them at their defaults and
  // they are read here.
  ReadVector3(j, "defaultOffsetPosition", data.defaultOffsetPosition);
  ReadVector3(j, "aimOffsetPosition", data.aimOffsetPosition);
  ReadVector3(j, "aimOffsetRotation", data.aimOffsetRotation);
  // Only an explicitly empty name is refused; a missing one keeps the default name and passes.
  if (data.weaponName.empty()) return R::Fail(engine::Format("武器数据第 {0} 项缺少武器名称", index));
  return data;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Owned counts

bool FP_WeaponData::WhetherOrNotToHave() const { return CountOf(*this).WhetherOrNotToHave(); }

int FP_WeaponData::GetCount() const { return CountOf(*this).GetCount(); }

void FP_WeaponData::GetWeapon() const { CountOf(*this).Increment("获取武器时发生错误: "); }

void FP_WeaponData::AddCount() const {
  OwnedCount count = CountOf(*this);
  count.Increment("添加数量时发生错误: ");
  engine::Log::Info(engine::Format("添加数量: {0}, 新数量={1}", weaponName, count.GetCount()));
}

void FP_WeaponData::DeleteCount() const {
  OwnedCount count = CountOf(*this);
  const int current = count.GetCount();
  // At 0 nothing is written or logged.
  if (current < 1) return;
  count.SetCount(current - 1, "删除数量时发生错误: ");
  engine::Log::Info(engine::Format("删除数量: {0}, 新数量={1}", weaponName, count.GetCount()));
}

void FP_WeaponData::DeleteWeapon() const { CountOf(*this).SetCount(0, "删除武器时发生错误: "); }

bool FP_WeaponData::ValidateData() const { return CountOf(*this).ValidateData(); }

void FP_WeaponData::SaveHash() const { CountOf(*this).SaveHash(); }

std::string FP_WeaponData::GenerateHash(std::string_view text) { return OwnedCount::GenerateHash(text); }

// ---------------------------------------------------------------------------------------------
// The authored list

engine::Result<weapons> ReadWeapons(std::string_view json) {
  using R = engine::Result<weapons>;
  engine::Result<engine::Json> parsed = engine::ParseJson(json);
  if (!parsed) return R::Fail(parsed.error());
  // Text that is not an object gets end() as well, so the next line refuses it with the same
  // message as a missing list.
  auto list = parsed->is_object() ? parsed->find("weaponDatas") : parsed->end();
  if (list == parsed->end() || !list->is_array()) return R::Fail("武器数据缺少 weaponDatas 列表");
  if (list->size() > kMaxWeaponRecords) return R::Fail(engine::Format("武器数据过多: {0}", list->size()));
  weapons out;
  // Reading a field of the wrong type can throw; the catch turns that into a failed result.
  try {
    for (size_t i = 0; i < list->size(); ++i) {
      engine::Result<FP_WeaponData> record = ReadWeaponRecord((*list)[i], i);
      if (!record) return R::Fail(record.error());
      out.weaponDatas.push_back(std::make_shared<FP_WeaponData>(std::move(record.value())));
    }
  } catch (const std::exception& e) {
    return R::Fail(std::string("武器数据读取失败: ") + e.what());
  }
  return out;
}

engine::Result<weapons> LoadWeapons(const std::filesystem::path& file) {
  const std::filesystem::path path = file.empty() ? engine::Paths::AssetsPath() / "data" / "weapons.json" : file;
  engine::Result<std::string> text = engine::Files::ReadAllText(path, kMaxWeaponFileBytes);
  if (!text) return engine::Result<weapons>::Fail(text.error());
  return ReadWeapons(*text);
}
