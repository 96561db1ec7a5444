/*
 * Stores an owned count next to a hash of name and count, and reports ownership only while the two
 * agree. Ownership checks go through validation, which may itself write a first hash; changes go
 * through SetCount, which rewrites both values. Nothing is cached, so instances built with the
 * same name and prefix work on the same state.
 */
#include "economy/owned_count.h"

#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"

using engine::Log;
using engine::Prefs;

OwnedCount::OwnedCount(std::string_view name, std::string_view hashPrefix)
    : name_(name), countKey_(std::string(name) + "_count"), hashKey_(std::string(hashPrefix) + std::string(name)) {}

std::string OwnedCount::GenerateHash(std::string_view text) { return engine::Sha256Base64(text); }

int OwnedCount::GetCount() const { return Prefs::GetInt(countKey_, 0); }

std::string OwnedCount::CheckValueOfStoredCount() const {
  // For the name AK and a count of 1 the hashed text is AK_1.
  return GenerateHash(name_ + "_" + std::to_string(GetCount()));
}

bool OwnedCount::ValidateData() const {
  const int count = GetCount();
  const std::string computed = CheckValueOfStoredCount();
  const std::string stored = Prefs::GetString(hashKey_, "");
  if (stored.empty()) {
    Log::Info("未找到哈希值，初始化数据: " + name_);
    SaveHash();
    return true;
  }
  if (stored == computed) return true;
  Log::Warning(engine::Format("数据验证失败: {0}, 数量={1}, 存储哈希={2}, 计算哈希={3}", name_, count, stored, computed));
  return false;
}

bool OwnedCount::WhetherOrNotToHave() const {
  if (!ValidateData()) {
    Log::Warning("检测到武器数据被篡改: " + name_);
    return false;
  }
  return GetCount() > 0;
}

void OwnedCount::SetCount(int count, std::string_view errorText) const {
  // The order inside the batch matters: the check value is computed from the count in the store,
  // so writing it first would hash the old number.
  engine::Status written = Prefs::Batch([&] {
    (void)Prefs::SetInt(countKey_, count);
    (void)Prefs::SetString(hashKey_, CheckValueOfStoredCount());
  });
  if (written) written = Prefs::Save();
  if (!written) Log::Error(std::string(errorText) + written.error);
}

void OwnedCount::Increment(std::string_view errorText) const {
  const int count = GetCount();
  // Adding 1 to the largest int would overflow, which is undefined for signed numbers.
  SetCount(count == std::numeric_limits<int>::max() ? count : count + 1, errorText);
}

void OwnedCount::SaveHash() const {
  engine::Status written = Prefs::SetString(hashKey_, CheckValueOfStoredCount());
  if (written) written = Prefs::Save();
  if (!written) Log::Error("保存哈希值时发生错误: " + written.error);
}
