// The desktop's file picker: in-game dialogs over the canvas UI. "选择文件" takes a typed or pasted
// path; "导出到" takes a folder (the home folder's Downloads when it exists, else the home folder)
// and copies the file there under its own name, never over an existing file.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/file_picker.h"

namespace app {

class DialogFilePicker : public engine::FilePicker {
 public:
  bool HasPermission(Access) override { return true; }
  void RequestPermission(Access, std::function<void(bool)> answer) override;
  void PickFile(PickAnswer answer) override;
  void ExportFile(const std::string& path, std::function<void(bool)> answer) override;
};

// Where "导出到" starts.
std::filesystem::path DefaultExportFolder();
// folder/name, or with " (2)", " (3)", … before the extension when that name is taken.
std::filesystem::path FreeExportPath(const std::filesystem::path& folder, const std::string& fileName);

}  // namespace app
