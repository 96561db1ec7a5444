// The device's unique identifier as the platform reports it. On desktop it is a random text of
// 32 lower-case hex digits made once and kept in the data folder ("device_id"); a kept file that
// is not of that shape is replaced. Logs show only its last four characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DeviceId {
 public:
  static constexpr std::string_view kFileName = "device_id";

  // Made (and saved) on first use; nothing is cached, so a changed data folder is honoured. When
  // the file cannot be written the identifier made still answers, and the next call makes another.
  static std::string Get();
  // "…" + the last four characters, for logs.
  static std::string ForLog(std::string_view id);

  // Tests and the platform fakes: Get answers this while set.
  static void SetForTesting(std::optional<std::string> id);
};

}  // namespace engine
