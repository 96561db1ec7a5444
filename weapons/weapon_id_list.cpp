/*
 * Finds weapon definitions by a linear search over the catalogue and uses the position in that
 * list as the id. The lookup of a definition goes through the id lookup, so both agree on which
 * namesake wins. Awake and OnDestroy claim and release the shared instance.
 */
#include "weapons/weapon_id_list.h"

#include "engine/core/log.h"

void WeaponIdList::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::Keep); }

void WeaponIdList::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

int WeaponIdList::GetWeaponId(std::string_view weaponName) const {
  const auto& list = weapons.weaponDatas;
  // Empty entries are skipped but keep their position, so the ids after them do not shift.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->weaponName == weaponName) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<FP_WeaponData> WeaponIdList::GetWeaponData(std::string_view weaponName) const {
  const int id = GetWeaponId(weaponName);
  // The -1 for an unknown name is caught before the cast, which would turn it into a huge index.
  return id < 0 ? nullptr : weapons.weaponDatas[static_cast<size_t>(id)];
}

std::string WeaponIdList::GetWeaponName(int weaponId) const {
  const auto& list = weapons.weaponDatas;
  // The order matters: the range is checked before the entry is looked at, and an empty entry also
  // gives an empty name.
  if (weaponId < 0 || static_cast<size_t>(weaponId) >= list.size() || !list[static_cast<size_t>(weaponId)]) return {};
  return list[static_cast<size_t>(weaponId)]->weaponName;
}

void WeaponIdList::Test(int id) const { engine::Log::Info(GetWeaponName(id)); }

void WeaponIdList::初始化() {
  for (const auto& d : weapons.weaponDatas)
    if (d) weaponNames.push_back(d->weaponName);
}

// Works on the names collected by 初始化, so that has to run first. Results are appended, so a second
// run adds them again.
void WeaponIdList::测试() {
  for (const std::string& name : weaponNames) {
    if (auto d = GetWeaponData(name)) _weaponDatas.push_back(std::move(d));
    else engine::Log::Error("找不到武器数据：" + name);
  }
}
