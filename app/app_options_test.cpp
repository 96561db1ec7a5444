// The command line: every flag read, every bad form refused with a message, the map file checked
// on disk, and the help text naming each flag and the scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_options.h"

using app::AppOptions;
using app::ParseOptions;

// ParseOptions hands back an error text or nothing, so EXPECT_FALSE on the optional means the line
// was accepted. Each command line fills fresh options, so a value left by an earlier parse cannot
// satisfy a later check.
TEST(AppOptions, FlagsOfTheCommandLine) {
  AppOptions o;
  // The last word has no flag before it and so becomes the map file; nothing has to exist at that
  // path for the parse to succeed.
  EXPECT_FALSE(ParseOptions({"--headless", "--frames", "60", "--data-dir", "/tmp/x", "--scene", "EngineDemo",
                             "--size", "800x600", "--no-dev-tools", "maps/a.map"},
                            o));
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 60);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.scene, "EngineDemo");
  // 800 and 600 both differ from the defaults of 1280 and 720, so untouched fields would fail
  // here.
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_FALSE(o.devTools);
  EXPECT_EQ(o.mapFile, "maps/a.map");

  AppOptions shot;
  // The accepted counterpart of the refused screenshot lines below: a positive frame count and no
  // --headless.
  EXPECT_FALSE(ParseOptions({"--frames", "30", "--screenshot", "menu.png"}, shot));
  EXPECT_EQ(shot.screenshot, "menu.png");

  AppOptions served;
  EXPECT_FALSE(ParseOptions({"--server", "http://127.0.0.1:8123"}, served));
  EXPECT_EQ(served.server, "http://127.0.0.1:8123");
}

TEST(AppOptions, BadCommandLinesAreRefusedWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;  // a part of the message
  } cases[] = {
      {{"--frames"}, "--frames needs a count"},
      {{"--frames", "x"}, "--frames needs a count"},
      {{"--frames", "-1"}, "--frames needs a count"},
      {{"--size", "10"}, "--size needs"},
      {{"--size", "10x"}, "--size needs"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--data-dir"}, "--data-dir needs a folder"},
      {{"--scene", ""}, "--scene needs a name"},
      {{"--server"}, "--server needs an http:// or https:// address"},
      {{"--server", "127.0.0.1:80"}, "--server needs an http:// or https:// address"},
      {{"a.map", "b.map"}, "only one map file"},
      // The headless renderer draws nothing: its picture would be black.
      {{"--headless", "--frames", "5", "--screenshot", "x.png"}, "cannot be used with --headless"},
      {{"--screenshot", "x.png"}, "needs --frames"},
      {{"--frames", "0", "--screenshot", "x.png"}, "needs --frames"},
  };
  for (const Case& c : cases) {
    AppOptions o;
    auto err = ParseOptions(c.args, o);
    // An ASSERT, because the next line dereferences err. It ends the whole test at the first line
    // wrongly accepted; args[0] names that line, which works because no case has an empty list.
    ASSERT_TRUE(err.has_value()) << c.args[0];
    EXPECT_NE(err->find(c.reason), std::string::npos) << *err;
  }
}

TEST(AppOptions, TheMapFileMustBeAFileThatExists) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "app_options_test_map";
  // One call makes both the test folder and a folder whose name ends like a map file, so the check
  // has to look at the file type, not the name.
  fs::create_directories(dir / "folder.map");
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before it is checked.
  std::ofstream(dir / "field.map") << "map";
  struct Case {
    fs::path path;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {dir / "field.map", nullptr},
      {dir / "missing.map", "not found"},
      {dir / "folder.map", "is a folder"},
  };
  for (const Case& c : cases) {
    auto err = app::CheckMapFile(c.path.string());
    if (!c.reason) {
      // The streamed *err is evaluated only when the expectation fails, which is just when there
      // is a text to read.
      EXPECT_FALSE(err.has_value()) << *err;
      continue;
    }
    ASSERT_TRUE(err.has_value()) << c.path;
    EXPECT_NE(err->find(c.reason), std::string::npos) << *err;
    EXPECT_NE(err->find(c.path.string()), std::string::npos) << *err;
  }
  fs::remove_all(dir);
}

TEST(AppOptions, HelpNamesEveryFlagAndTheScenes) {
  const std::string help = app::UsageText({"main", "团队竞技", "自建地图"});
  for (const char* flag : {"--headless", "--frames N", "--data-dir DIR", "--scene NAME", "--size WxH", "--fullscreen",
                           "--screenshot FILE", "--no-dev-tools", "--help", "MAPFILE", "GAME_ASSETS_DIR"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  // The newline in the expected text pins the end of the list: names in the given order, one space
  // between them and nothing after the last.
  EXPECT_NE(help.find("scenes: main 团队竞技 自建地图\n"), std::string::npos) << help;
}
