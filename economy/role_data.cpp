/*
 * Forwards a role's ownership calls to a temporary OwnedCount built from roleName. The role object
 * holds no count, which is why methods that change the stored count can be const. Roles with equal
 * names share one count, and a changed name leads to different keys.
 */
#include "economy/role_data.h"

#include "economy/owned_count.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace {

OwnedCount CountOf(const roleData& role) { return OwnedCount(role.roleName, "RoleHash_"); }

}  // namespace

bool roleData::WhetherOrNotToHave() const { return CountOf(*this).WhetherOrNotToHave(); }

int roleData::GetCount() const { return CountOf(*this).GetCount(); }

void roleData::GetRole() const { CountOf(*this).Increment("获取角色时发生错误: "); }

void roleData::AddCount() const {
  OwnedCount count = CountOf(*this);
  count.Increment("添加数量时发生错误: ");
  // Reads the count back, so after a failed write the log shows the stored number and not the
  // intended one.
  engine::Log::Info(engine::Format("添加数量: {0}, 新数量={1}", roleName, count.GetCount()));
}

void roleData::DeleteRole() const { CountOf(*this).SetCount(0, "删除角色时发生错误: "); }

bool roleData::ValidateData() const { return CountOf(*this).ValidateData(); }

void roleData::SaveHash() const { CountOf(*this).SaveHash(); }

std::string roleData::GenerateHash(std::string_view text) { return OwnedCount::GenerateHash(text); }
