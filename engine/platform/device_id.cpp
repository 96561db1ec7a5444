/*
 * Answers with the scripted identifier if one is set, then with the kept file if it is well
 * formed, and otherwise makes 32 random hex digits and tries to save them. The file is read again
 * on each unscripted call.
 */
#include "engine/platform/device_id.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

// Empty optional means not scripted; an empty string still counts as set.
std::optional<std::string>& Scripted() {
  static std::optional<std::string> id;
  return id;
}

// Exact match: a trailing newline makes 33 characters and fails.
bool IsWellFormed(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string DeviceId::Get() {
  if (Scripted()) return *Scripted();
  const std::filesystem::path file = Paths::PersistentDataPath() / std::string(kFileName);
  if (auto kept = Files::ReadAllText(file, 64); kept && IsWellFormed(*kept)) return *kept;
  std::random_device source;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(source)];
  if (Status saved = Files::WriteFileAtomic(file, id); !saved) Log::Warning("设备标识保存失败: " + saved.error);
  return id;
}

std::string DeviceId::ForLog(std::string_view id) {
  // Identifiers of four characters or fewer are shown whole.
  return "…" + std::string(id.substr(id.size() > 4 ? id.size() - 4 : 0));
}

void DeviceId::SetForTesting(std::optional<std::string> id) { Scripted() = std::move(id); }

}  // namespace engine
