// The file service the mod import and export use: the desktop picker ("选择文件") and the export
// dialog ("导出到"). The game's folder service fills ModFiles::instance when it wakes.
#pragma once

#include <filesystem>
#include <optional>

#include "engine/core/result.h"

class ModFiles {
 public:
  virtual ~ModFiles() = default;
  // The picked file, or none when the pick was cancelled.
  virtual std::optional<std::filesystem::path> PickFile() = 0;
  virtual engine::Status ExportFile(const std::filesystem::path& file) = 0;

  static inline ModFiles* instance = nullptr;
};
