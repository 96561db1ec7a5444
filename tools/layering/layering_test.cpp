/*
 * Runs the folder order check on the real checkout, on small trees written to a temporary folder,
 * and on malformed tables. Every tree case takes the same path: its files go to disk, the shared
 * fixture table is parsed, and the report is joined into one string and compared with the expected
 * text. The wording, line numbers and order of a report are therefore all pinned here. The
 * malformed tables never reach the scan; they pin the parser's error text.
 */
#include "tools/layering/layering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A path that can't be opened yields an empty string, not an error; for the real table this
// surfaces as the parser's refusal of a table without rooms.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line, the last included, gets a newline, so no breaches gives "" and each expected report
// below must end in one.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// This checkout keeps the order of its own table.
TEST(Layering, TheGameKeepsItsOrder) {
  // The build must define GAME_SOURCE_DIR as the checkout's root, since both the table and the
  // scan start from it.
  const fs::path root = GAME_SOURCE_DIR;
  layering::Table table;
  std::string error;
  ASSERT_TRUE(layering::ParseTable(ReadFile(root / "tools/layering/layers.txt"), table, error)) << error;
  EXPECT_EQ(Joined(layering::Check(root, table)), "");
}

// A small tree under the fixture table: low (1) < mid (2) < high (3), side at 2 as mid, low/sub a
// room of its own above high.
constexpr const char* kFixtureTable = R"(0 engine
1 low
2 mid
2 side
3 high
4 low/sub
test _test.cpp
skip docs
)";

struct TreeCase {
  const char* name;
  // A map, so a path occurs once per case and the files are written in path order, whatever order
  // the case lists them in.
  std::map<std::string, std::string> files;  // relative path -> content
  std::string expected;                      // the report, one line each
};

const TreeCase kTrees[] = {
    {"downward includes and links pass",
     {{"low/a.h", "#pragma once\n"},
      {"mid/b.cpp", "#include \"low/a.h\"\n#include \"engine/core/log.h\"\n#include <vector>\n"},
      {"mid/CMakeLists.txt", "game_module(mid DEPS engine_core low\n  TEST_DEPS high)\n"},
      {"docs/notes.cpp", "#include \"high/x.h\"\n"}},
     ""},
    {"an include of a higher room names its file and line, in quotes or angle brackets",
     {{"low/a.cpp", "#include \"low/a.h\"\n\n#include \"mid/b.h\"\n"},
      {"low/b.h", "#include <vector>\n#include <high/x.h>\n"}},
     "low/a.cpp:3: low (rank 1) includes mid/b.h of mid (rank 2), a higher room\n"
     "low/b.h:2: low (rank 1) includes high/x.h of high (rank 3), a higher room\n"},
    {"a test may include a higher room, its product file may not",
     {{"low/a_test.cpp", "#include \"high/x.h\"\n"}, {"low/a.h", "#include \"high/x.h\"\n"}},
     "low/a.h:1: low (rank 1) includes high/x.h of high (rank 3), a higher room\n"},
    {"a link to a higher room in the module's dependencies",
     {{"low/CMakeLists.txt", "game_module(low DEPS engine_core\n            mid PRIVATE_DEPS glm::glm\n  TEST_DEPS high)\n"}},
     "low/CMakeLists.txt:2: low (rank 1) links mid of mid (rank 2), a higher room\n"},
    {"a link added to the folder's library, not to its test program",
     {{"low/CMakeLists.txt", "game_module(low DEPS engine_core)\ntarget_link_libraries(low_tests PRIVATE high)\n"
                             "target_link_libraries(low PUBLIC\n  high)\n"}},
     "low/CMakeLists.txt:4: low (rank 1) links high of high (rank 3), a higher room\n"},
    {"a sub-folder is its own room, above or below its parent",
     {{"high/x.cpp", "#include \"low/sub/y.h\"\n"}, {"low/sub/y.cpp", "#include \"low/a.h\"\n"}},
     "high/x.cpp:1: high (rank 3) includes low/sub/y.h of low/sub (rank 4), a higher room\n"},
    {"rooms of one rank may include each other, never in a circle",
     {{"mid/b.cpp", "#include \"side/c.h\"\n"}, {"side/c.cpp", "#include \"low/a.h\"\n#include \"mid/b.h\"\n"}},
     "mid/b.cpp:1: cycle mid -> side -> mid; mid/b.cpp:1 includes side/c.h; side/c.cpp:2 includes mid/b.h\n"},
    {"engine includes no game room",
     {{"engine/core/log.cpp", "#include \"low/a.h\"\n"}},
     "engine/core/log.cpp:1: engine (rank 0) includes low/a.h of low (rank 1), a higher room\n"},
    {"a new folder of code needs a rank",
     {{"fresh/z.cpp", "#include \"low/a.h\"\n"}, {"fresh/w.h", "\n"}, {"fresh/readme.md", "x\n"}},
     "fresh: a folder of game code with no rank in the table\n"},
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class LayeringTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(LayeringTree, ReportsBreaches) {
  const TreeCase& c = GetParam();
  // The process id keeps test processes running side by side apart. Cases within one process share
  // the folder, so it is cleared first; a failed ASSERT below also leaves before the final
  // removal.
  const fs::path root = fs::temp_directory_path() / ("layering_" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const auto& [path, content] : c.files) {
    // An ofstream creates no folders, so the parent has to exist before the file is opened.
    fs::create_directories((root / path).parent_path());
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // Check reads it.
    std::ofstream(root / path) << content;
  }
  layering::Table table;
  std::string error;
  ASSERT_TRUE(layering::ParseTable(kFixtureTable, table, error)) << error;
  EXPECT_EQ(Joined(layering::Check(root, table)), c.expected) << c.name;
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LayeringTree, ::testing::ValuesIn(kTrees));

TEST(Layering, RefusesAMalformedTable) {
  const std::pair<const char*, const char*> kCases[] = {
      {"", "the table has no rooms"},
      {"1 low extra\n", "line 1: expected two words"},
      {"# order\nfirst low\n", "line 2: 'first' is neither a rank, test nor skip"},
  };
  for (const auto& [text, message] : kCases) {
    layering::Table table;
    std::string error;
    EXPECT_FALSE(layering::ParseTable(text, table, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

}  // namespace
