// Every app test stays off the network: the scenes' service addresses point at a closed loopback
// port, so a version query or a time request fails at once instead of waiting on a name lookup.
#include <gtest/gtest.h>

#include "match/session/build_settings.h"

namespace {

class OfflineServices : public ::testing::Environment {
 public:
  void SetUp() override {
    BuildSettings& s = BuildSettings::Current();
    s.gameServerBase = "http://127.0.0.1:9";
    s.timeServiceBase = "http://127.0.0.1:9";
    s.giftCodeServiceBase = "http://127.0.0.1:9";
    s.mapServiceBase = "http://127.0.0.1:9/voxel/Server/";
  }
};

[[maybe_unused]] const ::testing::Environment* const kOffline =
    ::testing::AddGlobalTestEnvironment(new OfflineServices);

}  // namespace
