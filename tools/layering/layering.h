// The folder order check: the table of rooms and their ranks (layers.txt beside this file), and
// the scan of every room's includes and CMake module dependencies against it.
//
//   layering::Table table;  std::string error;
//   if (layering::ParseTable(text, table, error)) for (auto& line : layering::Check(root, table)) ...
//
// A room is a folder of the table; a file belongs to the longest room path that holds it. Product
// files include only rooms of a lower rank (or their own); rooms of equal rank may include each
// other but never in a circle. Test files (the table's `test` patterns) may include higher rooms.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layering {

struct Room {
  std::string path;  // "weapons/damage"
  int rank = 0;      // lower is lower
  int line = 0;      // in the table
};

struct Table {
  std::vector<Room> rooms;
  std::vector<std::string> testSuffixes;  // "_test.cpp": a file whose name ends so is a test
  std::vector<std::string> skipped;       // top folders that hold no game code ("assets")
};

// Lines: "<rank> <room>", "test <file-name suffix>", "skip <top folder>"; '#' starts a comment.
bool ParseTable(std::string_view text, Table& table, std::string& error);

// Every breach, one line each, "file:line: what" (paths relative to root), sorted by file.
std::vector<std::string> Check(const std::filesystem::path& root, const Table& table);

}  // namespace layering
