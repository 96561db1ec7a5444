/*
 * Exercises the file functions in a real temporary folder and the name rules through tables of
 * strings. Each FilesTest case gets its own folder in SetUp, and most of them write and read back
 * through the functions under test, so one broken function can fail several cases. The write fault
 * is process-wide state, so it has to be cleared before the next write that should succeed;
 * TearDown clears it as well before deleting the folder.
 */
#include "engine/platform/files.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = Files::CreateUniqueDirectory(fs::temp_directory_path(), "files_test.");
    // A failure here skips the test body but not TearDown. dir_ is then still empty, and
    // DeleteDirectory refuses an empty path.
    ASSERT_TRUE(dir) << dir.error();
    dir_ = *dir;
  }
  void TearDown() override {
    Files::SetWriteFaultForTesting(nullptr);
    (void)Files::DeleteDirectory(dir_);
  }
  // Holds regular files only, so folders made by a test do not show up. A failed listing looks
  // like an empty one.
  Names Listing() const { return Files::ListFiles(dir_).value_or({}); }

  fs::path dir_;
};

TEST_F(FilesTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  const fs::path file = dir_ / "save.dat";
  ASSERT_TRUE(Files::WriteFileAtomic(file, "old contents that are longer"));
  // Zero bytes, high bytes and a newline would expose any text conversion. Six bytes replace 28,
  // so a leftover tail of the old contents would show as well.
  const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x80, 0x7F, '\n', 0x00};
  ASSERT_TRUE(Files::WriteFileAtomic(file, bytes));
  auto back = Files::ReadAllBytes(file);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, bytes);
  EXPECT_EQ(Files::FileSize(file).value_or(0), bytes.size());
  EXPECT_EQ(Listing(), Names{"save.dat"});
}

// Every failed save is reported, keeps the old file whole and leaves no temporary behind.
TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;  // returns the target
  };
  const Case cases[] = {
      {"disk fills mid-write",
       [](const fs::path& dir) {
         // Matches the final name, not the temporary's, because the hook is asked about the
         // target.
         Files::SetWriteFaultForTesting([](const fs::path& p) { return p.filename() == "save.dat"; });
         return dir / "save.dat";
       }},
      {"target is a folder",
       [](const fs::path& dir) {
         // ASSERT_TRUE cannot be used in a lambda that returns a value. In this case the temporary
         // is written in full and only the rename fails, which covers the other cleanup path.
         EXPECT_TRUE(Files::CreateDirectories(dir / "taken"));
         return dir / "taken";
       }},
      {"parent folder missing", [](const fs::path& dir) { return dir / "missing" / "save.dat"; }},
  };
  const std::string oldText = "{\"coins\":100}";
  const std::string newText(64 * 1024, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Files::WriteFileAtomic(dir_ / "save.dat", oldText));
    // Runs after the old save is written, since the first case's fault would make that write fail
    // too.
    fs::path target = c.prepare(dir_);
    Status s = Files::WriteFileAtomic(target, newText);
    // Cleared inside the loop so that the next round can write the old save again.
    Files::SetWriteFaultForTesting(nullptr);
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.error.empty());
    EXPECT_EQ(Files::ReadAllText(dir_ / "save.dat").value_or(""), oldText);
    // The temporary for "taken" would also lie in this folder, so the listing would reveal it.
    EXPECT_EQ(Listing(), Names{"save.dat"});
  }
  EXPECT_TRUE(Files::IsDirectory(dir_ / "taken"));
}

TEST_F(FilesTest, ReadsReportMissingAndOversizedFiles) {
  EXPECT_FALSE(Files::ReadAllBytes(dir_ / "absent"));
  EXPECT_FALSE(Files::ReadAllText(dir_ / "absent").error().empty());
  EXPECT_FALSE(Files::ReadAllText(dir_));  // a folder is not a file
  ASSERT_TRUE(Files::WriteFileAtomic(dir_ / "map.txt", "地图 map"));
  EXPECT_EQ(Files::ReadAllText(dir_ / "map.txt").value_or(""), "地图 map");
  // The text takes 10 bytes: three for each of the two Chinese characters, one for the space and
  // three for "map". A cap of 5 refuses it, and the cap of 10 below shows that the limit itself is
  // allowed.
  EXPECT_FALSE(Files::ReadAllText(dir_ / "map.txt", /*maxBytes=*/5));
  EXPECT_TRUE(Files::ReadAllBytes(dir_ / "map.txt", /*maxBytes=*/10));
}

TEST_F(FilesTest, ListingsAreSortedAndSeparateFilesFromFolders) {
  for (const char* name : {"b.json", "a.json", "Z.json"}) ASSERT_TRUE(Files::WriteFileAtomic(dir_ / name, "x"));
  for (const char* name : {"maps", "covers"}) ASSERT_TRUE(Files::CreateDirectories(dir_ / name));
  // Byte order puts 'Z' (0x5A) before 'a' (0x61).
  EXPECT_EQ(Listing(), (Names{"Z.json", "a.json", "b.json"}));
  EXPECT_EQ(Files::ListDirectories(dir_).value_or({}), (Names{"covers", "maps"}));
  EXPECT_FALSE(Files::ListFiles(dir_ / "absent"));
  EXPECT_FALSE(Files::ListDirectories(dir_ / "a.json"));
}

TEST_F(FilesTest, CopyMoveAndDelete) {
  const fs::path a = dir_ / "a.txt", b = dir_ / "b.txt", c = dir_ / "c.txt";
  ASSERT_TRUE(Files::WriteFileAtomic(a, "alpha"));
  ASSERT_TRUE(Files::WriteFileAtomic(b, "old b"));
  ASSERT_TRUE(Files::Copy(a, b));
  EXPECT_EQ(Files::ReadAllText(b).value_or(""), "alpha");
  EXPECT_EQ(Files::ReadAllText(a).value_or(""), "alpha");
  // A missing source must not leave a target behind, which the next check confirms.
  EXPECT_FALSE(Files::Copy(dir_ / "absent", c));
  EXPECT_FALSE(Files::Exists(c));

  ASSERT_TRUE(Files::Move(b, c));
  EXPECT_FALSE(Files::Exists(b));
  EXPECT_EQ(Files::ReadAllText(c).value_or(""), "alpha");
  EXPECT_FALSE(Files::Move(dir_ / "absent", b));

  ASSERT_TRUE(Files::Delete(c));
  EXPECT_TRUE(Files::Delete(c));  // already gone is fine
  EXPECT_EQ(Listing(), Names{"a.txt"});
}

TEST_F(FilesTest, DeleteDirectoryIsRecursiveAndGuarded) {
  ASSERT_TRUE(Files::CreateDirectories(dir_ / "mods" / "pack" / "covers"));
  ASSERT_TRUE(Files::WriteFileAtomic(dir_ / "mods" / "pack" / "covers" / "a.png", "png"));
  ASSERT_TRUE(Files::WriteFileAtomic(dir_ / "keep.txt", "k"));
  EXPECT_FALSE(Files::Delete(dir_ / "mods"));  // Delete is for files
  EXPECT_FALSE(Files::DeleteDirectory(dir_ / "keep.txt"));
  // Both this and the root path are turned away by the guard before anything on disk is looked at.
  EXPECT_FALSE(Files::DeleteDirectory(""));
  EXPECT_FALSE(Files::DeleteDirectory("/"));
  ASSERT_TRUE(Files::DeleteDirectory(dir_ / "mods"));
  EXPECT_FALSE(Files::Exists(dir_ / "mods"));
  EXPECT_TRUE(Files::DeleteDirectory(dir_ / "mods"));
  EXPECT_EQ(Listing(), Names{"keep.txt"});
}

TEST_F(FilesTest, UniqueDirectoriesAreFreshAndDistinct) {
  // The first call also has to create "tmp"; the second finds it there.
  auto first = Files::CreateUniqueDirectory(dir_ / "tmp", "unpack.");
  auto second = Files::CreateUniqueDirectory(dir_ / "tmp", "unpack.");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(Files::IsDirectory(*first));
  // The fallback holds one name, so a failed listing counts as not empty and fails the check
  // instead of passing it.
  EXPECT_TRUE(Files::ListFiles(*first).value_or({"x"}).empty());
}

// Names from outside: one table for both joins.
TEST(FilesJoinTest, CheckedJoinsRefuseEscapes) {
  // The two verdicts differ in both directions: "C:x" passes only as a single name, "a/b" and
  // "covers/" only as relative ones. The name is a std::string so that the entry with a NUL can be
  // built with an explicit length of 3 and not stop after "a".
  struct Case {
    std::string name;
    bool single;    // JoinChecked accepts
    bool relative;  // JoinRelativeChecked accepts
  };
  const Case cases[] = {
      {"..", false, false},          {"a/../../b", false, false}, {"/etc/passwd", false, false},
      {"", false, false},            {"a/b", false, true},        {"C:\\x", false, false},
      {"..\\x", false, false},       {std::string("a\0b", 3), false, false},
      {"普通名字", true, true},       {".", false, false},         {"...", false, false},
      {" . ", false, false},         {"map 1.json", true, true},  {".hidden", true, true},
      {"covers/", false, true},      {"a//b", false, false},      {"./a", false, false},
      {"a/./b", false, false},       {"a/b/../c", false, false},  {"C:x", true, false},
      {"covers/封面.png", false, true}, {"a/..", false, false},   {"//x", false, false},
  };
  const fs::path base = "/data/maps";
  for (const Case& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    auto single = Files::JoinChecked(base, c.name);
    auto relative = Files::JoinRelativeChecked(base, c.name);
    EXPECT_EQ(single.has_value(), c.single);
    EXPECT_EQ(relative.has_value(), c.relative);
    if (single) {
      EXPECT_EQ(*single, base / c.name);
    }
    if (relative) {
      // Checks the result independently of the accept flag: the path relative to the base must
      // exist and must not begin by climbing out.
      auto rel = relative->lexically_relative(base);
      EXPECT_FALSE(rel.empty());
      EXPECT_NE(*rel.begin(), "..");
    }
  }
}

// The outside-name rule: JoinChecked's, plus a length cap, valid UTF-8 and no control characters.
TEST(FilesJoinTest, SafeNamesAreOneSegmentOfValidTextWithinTheCap) {
  // The 200 and 201 byte names sit on either side of the default cap. "\xC3\x28" opens a two-byte
  // sequence without a valid second byte, while the last entry is a well-formed four-byte
  // character.
  struct Case {
    std::string name;
    bool safe;
  };
  const Case cases[] = {
      {"hill", true},         {"示例步枪.mod", true},  {std::string(200, 'a'), true},
      {std::string(201, 'a'), false}, {"a/b", false}, {"..", false},
      {"", false},            {"tab\there", false},   {"line\nbreak", false},
      {"del\x7f", false},     {"\xC3\x28", false},    {"\xED\xA0\x80", false},  // a lone surrogate
      {"\xF0\x9F\x94\xAB", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Files::IsSafeName(c.name), c.safe) << c.name;
  // Two characters of three bytes each make 6, one over the cap, although a count of characters
  // would pass.
  EXPECT_FALSE(Files::IsSafeName("名字", 5)) << "the cap counts bytes";
}

}  // namespace
}  // namespace engine
