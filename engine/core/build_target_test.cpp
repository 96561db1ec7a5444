// The test programs run on the processor the build was configured for: a cross build that
// silently compiled for the host fails here instead of reporting the host's results as the target's.
#include <gtest/gtest.h>

#include <string_view>

namespace {

std::string_view CompiledProcessor() {
#if defined(__aarch64__)
  return "aarch64";
#elif defined(__x86_64__)
  return "x86_64";
#else
  return "other";
#endif
}

TEST(BuildTarget, BinaryMatchesTheConfiguredProcessor) {
  std::string_view configured = GAME_TARGET_PROCESSOR;
  if (configured == "AMD64") configured = "x86_64";
  if (configured == "arm64") configured = "aarch64";
  EXPECT_EQ(CompiledProcessor(), configured);
}

}  // namespace
