/*
 * Checks which folder each path function picks, using real folders under a unique temporary
 * directory. The folder overrides, the environment and the working directory belong to the whole
 * process, so the fixture saves the variables first and afterwards restores them and clears the
 * overrides. Tests that go through AssetsPath must reset it after changing the environment,
 * because the search result is remembered. SearchAssets takes its inputs as arguments, so the full
 * search order can be tested without touching that state.
 */
#include "engine/platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Saves and restores the environment and the folder overrides a test changes.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = Files::CreateUniqueDirectory(fs::temp_directory_path(), "paths_test.");
    ASSERT_TRUE(dir) << dir.error();
    dir_ = *dir;
    for (const char* name : kVars) {
      const char* v = std::getenv(name);
      // An unset variable is kept as nullopt, apart from an empty one, so that TearDown can unset
      // it again and not leave it empty.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
    // Empty paths restore the defaults. The assets call also drops the remembered search result,
    // which may point into the folder deleted below.
    Paths::SetPersistentDataPath({});
    Paths::SetTemporaryCachePath({});
    Paths::SetAssetsPath({});
    (void)Files::DeleteDirectory(dir_);
  }
  // Repeats the layout that the default data path appends to its base folder.
  static fs::path GameFolder(const fs::path& base) {
    return base / std::string(Application::kCompanyName) / std::string(Application::kProductName);
  }

  static constexpr const char* kVars[] = {"XDG_DATA_HOME", "HOME", "GAME_ASSETS_DIR"};
  fs::path dir_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(PathsTest, OverriddenFoldersAreCreatedOnDemand) {
  // Neither "data" nor "nested" exists yet, so this also shows that missing parents are created.
  Paths::SetPersistentDataPath(dir_ / "data" / "nested");
  EXPECT_EQ(Paths::PersistentDataPath(), dir_ / "data" / "nested");
  EXPECT_TRUE(Files::IsDirectory(dir_ / "data" / "nested"));
  // The cache follows the data folder, so a test's data folder isolates it as well.
  EXPECT_EQ(Paths::TemporaryCachePath(), dir_ / "data" / "nested" / "cache");
  EXPECT_TRUE(Files::IsDirectory(dir_ / "data" / "nested" / "cache"));
  // From here the cache no longer follows the data folder, although that override is still set.
  Paths::SetTemporaryCachePath(dir_ / "elsewhere");
  EXPECT_EQ(Paths::TemporaryCachePath(), dir_ / "elsewhere");
  EXPECT_TRUE(Files::IsDirectory(dir_ / "elsewhere"));
}

TEST_F(PathsTest, DefaultDataFolderFollowsXdgThenHome) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    fs::path expectedBase;
  };
  const Case cases[] = {
      {"absolute XDG_DATA_HOME", (dir_ / "xdg").string(), dir_ / "xdg"},
      {"relative XDG_DATA_HOME is ignored", "relative/xdg", dir_ / "home" / ".local" / "share"},
      {"no XDG_DATA_HOME", std::nullopt, dir_ / "home" / ".local" / "share"},
  };
  // HOME stays set for all cases, so the first one shows that an absolute XDG_DATA_HOME wins over
  // it.
  setenv("HOME", (dir_ / "home").c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set or unset on each round, so that the last case does not inherit the relative value of the
    // one before.
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg->c_str(), 1); else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Paths::PersistentDataPath(), GameFolder(c.expectedBase));
    EXPECT_TRUE(Files::IsDirectory(GameFolder(c.expectedBase)));
  }
}

TEST_F(PathsTest, AssetsComeFromOverrideThenEnvironmentThenSearch) {
  // Has no "shaders" inside: a folder named by GAME_ASSETS_DIR only has to exist.
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "env_assets"));
  setenv("GAME_ASSETS_DIR", (dir_ / "env_assets").c_str(), 1);
  // Forces a new search; a result remembered from an earlier call would hide the variable just
  // set.
  Paths::SetAssetsPath({});
  EXPECT_EQ(Paths::AssetsPath(), dir_ / "env_assets");

  // GAME_ASSETS_DIR is still valid here, so this shows that the override comes before it.
  Paths::SetAssetsPath(dir_ / "chosen");
  EXPECT_EQ(Paths::AssetsPath(), dir_ / "chosen");

  // A missing GAME_ASSETS_DIR falls back to searching upwards (from the executable, then here).
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "assets"));
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "run" / "deep"));
  std::error_code ec;
  fs::path cwd = fs::current_path();
  // The working directory is shared by the whole process, so it is put back right after the
  // lookup, before any check on the result.
  fs::current_path(dir_ / "run" / "deep", ec);
  ASSERT_FALSE(ec);
  setenv("GAME_ASSETS_DIR", (dir_ / "absent").c_str(), 1);
  Paths::SetAssetsPath({});
  // The absent folder makes the search log a warning, which would only clutter the test output.
  Log::SetEcho(false);
  fs::path found = Paths::AssetsPath();
  Log::SetEcho(true);
  fs::current_path(cwd, ec);
  // The executable's surroundings are searched before the working folder, so the exact place
  // depends on where the test program sits. Only the name and the existence are checked.
  EXPECT_EQ(found.filename(), "assets");
  EXPECT_TRUE(Files::IsDirectory(found));
}

// Where the assets are found: GAME_ASSETS_DIR, then an "assets" folder with the shaders above the
// executable or the working folder, then the source tree recorded at configure time; an
// "assets" folder without the shaders (another program's) is passed over.
TEST_F(PathsTest, AssetsSearchOrderAndItsFallbackToTheRecordedSourceTree) {
  const fs::path game = dir_ / "src" / "assets";
  ASSERT_TRUE(Files::CreateDirectories(game / "shaders"));
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "inst" / "bin" / "assets" / "shaders"));
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "other" / "assets"));  // not the game's
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "other" / "build" / "app"));
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "env"));
  // In "above the working folder", dir_/nowhere leads to nothing, while dir_/src has the game's
  // assets directly inside. In "a build outside the tree", the climb from other/build/app reaches
  // other/assets, skips it for lack of shaders, and the recorded source folder is used. In the
  // last case that recorded folder does not exist either, so the result is empty.
  struct Case {
    const char* name;
    Paths::AssetsSearch where;
    fs::path expected;
  } cases[] = {
      {"the environment first", {dir_ / "env", dir_ / "inst" / "bin", {}, game}, dir_ / "env"},
      {"a missing environment folder is passed over", {dir_ / "absent", dir_ / "inst" / "bin", {}, game},
       dir_ / "inst" / "bin" / "assets"},
      {"installed beside the program", {{}, dir_ / "inst" / "bin", dir_ / "other", game}, dir_ / "inst" / "bin" / "assets"},
      {"above the working folder", {{}, dir_ / "nowhere", dir_ / "src", game}, game},
      {"a build outside the tree", {{}, dir_ / "other" / "build" / "app", dir_ / "other", game}, game},
      {"nothing anywhere", {{}, dir_ / "other" / "build" / "app", dir_ / "other", dir_ / "gone" / "assets"}, {}},
  };
  Log::SetEcho(false);
  // Each case passes all its inputs, so no reset is needed between them and their order does not
  // matter.
  for (const Case& c : cases) EXPECT_EQ(Paths::SearchAssets(c.where), c.expected) << c.name;
  Log::SetEcho(true);
}

}  // namespace
}  // namespace engine
