#include <gtest/gtest.h>

#include "app/app_options.h"

using app::AppOptions;
using app::ParseOptions;

TEST(AppOptions, FlagsOfTheCommandLine) {
  AppOptions o;
  EXPECT_FALSE(ParseOptions({"--headless", "--frames", "60", "--data-dir", "/tmp/x", "--scene", "EngineDemo",
                             "--size", "800x600", "--no-dev-tools", "maps/a.map"},
                            o));
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 60);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.scene, "EngineDemo");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_FALSE(o.devTools);
  EXPECT_EQ(o.mapFile, "maps/a.map");

  for (std::vector<std::string> bad : {std::vector<std::string>{"--frames"}, {"--frames", "x"}, {"--frames", "-1"},
                                       {"--size", "10"}, {"--size", "10x"}, {"--bogus"}, {"--data-dir"}}) {
    AppOptions b;
    EXPECT_TRUE(ParseOptions(bad, b).has_value()) << bad[0];
  }
}
