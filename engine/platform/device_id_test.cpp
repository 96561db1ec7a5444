// The device identifier is made once, kept in the data folder and replaced only when the kept
// file is not of its shape.
#include "engine/platform/device_id.h"

#include <gtest/gtest.h>

#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"

namespace {

using engine::DeviceId;

std::filesystem::path KeptFile() { return engine::Paths::PersistentDataPath() / std::string(DeviceId::kFileName); }

TEST(DeviceId, MadeOnceKeptAndReplacedOnlyWhenMalformed) {
  engine::HeadlessApp app;  // a data folder of this test's own: tests run side by side
  (void)engine::Files::Delete(KeptFile());
  const std::string id = DeviceId::Get();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(DeviceId::Get(), id);
  EXPECT_EQ(*engine::Files::ReadAllText(KeptFile()), id);

  for (const char* kept : {"", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde",
                           "0123456789abcdef0123456789abcdef\n"}) {
    ASSERT_TRUE(engine::Files::WriteFileAtomic(KeptFile(), std::string_view(kept)));
    const std::string made = DeviceId::Get();
    EXPECT_NE(made, kept);
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(DeviceId::Get(), made) << "replaced once, then kept";
  }
  ASSERT_TRUE(engine::Files::WriteFileAtomic(KeptFile(), std::string_view("00112233445566778899aabbccddeeff")));
  EXPECT_EQ(DeviceId::Get(), "00112233445566778899aabbccddeeff");
}

TEST(DeviceId, LogsShowOnlyTheLastFourCharacters) {
  engine::HeadlessApp app;
  EXPECT_EQ(DeviceId::ForLog("00112233445566778899aabbccddeeff"), "…eeff");
  EXPECT_EQ(DeviceId::ForLog("ab"), "…ab");
  DeviceId::SetForTesting("scripted-device");
  EXPECT_EQ(DeviceId::Get(), "scripted-device");
  DeviceId::SetForTesting(std::nullopt);
  EXPECT_EQ(DeviceId::Get().size(), 32u);
}

}  // namespace
