// Test helpers for map folders: read and write a file, and a folder tree with every file's bytes
// for "nothing changed" checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/files.h"

namespace map_folder_test {

inline std::string Read(const std::filesystem::path& file) {
  return engine::Files::ReadAllText(file).value_or("<missing>");
}

inline void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(engine::Files::WriteFileAtomic(file, text));
}

inline std::vector<std::string> Tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    out.push_back(e.path().lexically_relative(root).generic_string() +
                  (e.is_regular_file() ? "=" + Read(e.path()) : "/"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace map_folder_test
