/*
 * Runs file picks, exports, zip packing and unpacking, and reports them through log events and
 * optional callbacks. Import and export take the same path: check the storage permission, ask for
 * it if it is missing, hand over to FilePicker, then finish in EndImport or EndExport. Packing
 * goes through the static PackDirectory, called directly or on a worker, and ReportPacked logs its
 * result. Unpacking is a coroutine that tries again while a destination file is busy. Answers that
 * arrive later hold a weak pointer to life_ and test it before they touch the manager, which may
 * have been destroyed meanwhile.
 */
#include "persistence/file_manager.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/application.h"
#include "engine/platform/crypto.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/platform/worker.h"

namespace fs = std::filesystem;
using engine::FilePicker;
using engine::Files::FileSize;

namespace {

// One attempt's outcome, carried back from the worker. The reason stays Other unless ExtractAll
// sets it, so a failure to create the folder or open the zip is not retried.
struct Unpacked {
  engine::Status status;
  engine::ExtractFailure why = engine::ExtractFailure::Other;
};

// Units of 1024 bytes with two decimals: 1536 gives "1.50".
std::string Kilobytes(uintmax_t bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1024.0);
  return text;
}

}  // namespace

void FileManager::Awake() {
  engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyObject, /*persist=*/true);
}

void FileManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void FileManager::LogMessage(const std::string& message) {
  OnLogMessage(message);
  engine::Log::Info(message);
}

// Errors go to OnError and not to OnLogMessage, so a listener that wants the whole story
// subscribes to both.
void FileManager::LogError(const std::string& error) {
  OnError(error);
  engine::Log::Error(error);
}

std::function<void()> FileManager::Guarded(std::function<void()> action) {
  std::weak_ptr<int> life = life_;
  return [life, action = std::move(action)] {
    if (!life.expired()) action();
  };
}

// Import

void FileManager::ImportFile(PathCallback callback) {
  LogMessage("准备导入文件...");
  FilePicker& picker = FilePicker::Current();
  if (picker.HasPermission(FilePicker::Access::Read)) {
    LogMessage("权限检查通过，开始选择文件...");
    OpenPicker(callback);
    return;
  }
  LogMessage("请求读取权限...");
  // The weak pointer does not keep the manager alive; it expires with life_, and the test for it
  // must come before any use of this, including the log lines.
  std::weak_ptr<int> life = life_;
  picker.RequestPermission(FilePicker::Access::Read, [this, life, callback](bool granted) {
    if (life.expired()) return;
    if (granted) {
      LogMessage("权限已授予，开始选择文件...");
      OpenPicker(callback);
    } else {
      LogMessage("读取权限被拒绝，无法导入文件");
      EndImport(callback, std::nullopt);
    }
  });
}

void FileManager::OpenPicker(const PathCallback& callback) {
  LogMessage("正在打开文件选择器...");
  std::weak_ptr<int> life = life_;
  FilePicker::Current().PickFile([this, life, callback](std::optional<std::string> path) {
    if (!life.expired()) OnPicked(path, callback);
  });
  LogMessage("文件选择器调用完成");
}

// Each rejected pick still ends in EndImport with no path, so the importer gets an answer for a
// cancelled pick, a missing file, a folder or an unreadable size.
void FileManager::OnPicked(const std::optional<std::string>& path, const PathCallback& callback) {
  LogMessage("文件选择回调被调用");
  if (!path || path->empty()) {
    LogMessage("未选择文件或选择被取消");
    EndImport(callback, std::nullopt);
    return;
  }
  LogMessage("选择的文件路径: " + *path);
  if (!engine::Files::Exists(*path) || engine::Files::IsDirectory(*path)) {
    LogMessage("选择的文件不存在: " + *path);
    EndImport(callback, std::nullopt);
    return;
  }
  auto size = FileSize(*path);
  if (!size) {
    LogMessage("文件读取失败: " + size.error());
    EndImport(callback, std::nullopt);
    return;
  }
  LogMessage("文件大小: " + Kilobytes(*size) + " KB");
  EndImport(callback, ProcessImportedFile(*path, *size));
}

// The picked path was already found to be a file of this size; what is left is whether it opens.
std::optional<std::string> FileManager::ProcessImportedFile(const std::string& path, uintmax_t size) {
  LogMessage("正在处理导入的文件: " + fs::path(path).filename().string());
  // Opens the file and closes it again without reading. The path goes back unchanged and nothing
  // is copied, so the caller reads from the place that was picked.
  if (!std::ifstream(path, std::ios::binary)) {
    LogMessage("文件读取失败: cannot open " + path);
    return std::nullopt;
  }
  LogMessage("文件可读，大小: " + std::to_string(size) + " bytes");
  LogMessage("文件处理完成");
  return path;
}

// The event goes out before the callback, for failures as well as successes; an empty callback is
// skipped because calling an empty std::function throws.
void FileManager::EndImport(const PathCallback& callback, const std::optional<std::string>& path) {
  OnFileImported(path);
  if (callback) callback(path);
}

// Export

void FileManager::ExportFile(const std::string& filePath, DoneCallback callback) {
  if (filePath.empty() || !engine::Files::Exists(filePath)) {
    LogMessage("文件不存在: " + filePath);
    EndExport(callback, false);
    return;
  }
  LogMessage("准备导出文件: " + fs::path(filePath).filename().string());
  ExportWithPermission(filePath, callback);
}

void FileManager::ExportZipFile(DoneCallback callback) {
  LogMessage("准备导出文件...");
  if (!HasExportableFile()) {
    LogMessage("请先创建测试文件！");
    EndExport(callback, false);
    return;
  }
  ExportWithPermission(testZipPath, callback);
}

void FileManager::ExportWithPermission(const std::string& filePath, const DoneCallback& callback) {
  FilePicker& picker = FilePicker::Current();
  if (picker.HasPermission(FilePicker::Access::ReadWrite)) {
    LogMessage("权限检查通过，开始导出...");
    HandToPicker(filePath, callback);
    return;
  }
  LogMessage("请求写入权限...");
  std::weak_ptr<int> life = life_;
  // The path is captured by value: filePath may refer to testZipPath or a caller's string, and
  // either could change or vanish before the answer arrives.
  picker.RequestPermission(FilePicker::Access::ReadWrite, [this, life, filePath, callback](bool granted) {
    if (life.expired()) return;
    if (granted) {
      LogMessage("权限已授予，开始导出...");
      HandToPicker(filePath, callback);
    } else {
      LogMessage("写入权限被拒绝，无法导出文件");
      EndExport(callback, false);
    }
  });
}

void FileManager::HandToPicker(const std::string& filePath, const DoneCallback& callback) {
  std::weak_ptr<int> life = life_;
  FilePicker::Current().ExportFile(filePath, [this, life, callback](bool ok) {
    if (life.expired()) return;
    LogMessage(ok ? "文件导出成功！" : "文件导出失败！");
    EndExport(callback, ok);
  });
}

void FileManager::EndExport(const DoneCallback& callback, bool ok) {
  OnFileExported(ok);
  if (callback) callback(ok);
}

// Asks the disk each time, because the path can outlive the archive, which lies in the temporary
// cache when CreateTestFileAndZip made it.
bool FileManager::HasExportableFile() const { return !testZipPath.empty() && engine::Files::Exists(testZipPath); }

// Packing

void FileManager::CreateZipFromDirectory(const fs::path& sourceDirectory, const fs::path& zipFilePath,
                                         DoneCallback callback) {
  LogMessage("开始压缩目录: " + sourceDirectory.string());
  auto size = PackDirectory(sourceDirectory, zipFilePath);
  ReportPacked(zipFilePath, size);
  if (callback) callback(size.ok());
}

void FileManager::CreateZipFromDirectoryAsync(const fs::path& sourceDirectory, const fs::path& zipFilePath,
                                              DoneCallback callback) {
  LogMessage("开始压缩目录: " + sourceDirectory.string());
  std::weak_ptr<int> life = life_;
  engine::RunOnWorker([sourceDirectory, zipFilePath] { return PackDirectory(sourceDirectory, zipFilePath); },
                      [this, life, zipFilePath, callback](engine::Result<engine::Result<uintmax_t>> done) {
                        // Two layers of failure become one: an error of the task itself is turned
                        // into a packing error, so the lines below handle a single result.
                        auto size = done ? *done : engine::Result<uintmax_t>::Fail(done.error());
                        if (!life.expired()) ReportPacked(zipFilePath, size);
                        if (callback) callback(size.ok());
                      });
}

engine::Result<uintmax_t> FileManager::PackDirectory(const fs::path& sourceDirectory, const fs::path& zipFilePath) {
  // Checked before the old zip is deleted, so a wrong source folder leaves an existing archive in
  // place.
  if (!engine::Files::IsPlainDirectory(sourceDirectory)) {
    return engine::Result<uintmax_t>::Fail("源目录不存在: " + sourceDirectory.string());
  }
  engine::Status status = engine::Files::Delete(zipFilePath);
  engine::ZipWriter archive(zipFilePath);
  // Each step runs only if the ones before it succeeded, and status keeps the first error. The
  // source is passed as its own base, so entry names start below it.
  if (status) status = AddDirectoryToZip(archive, sourceDirectory, sourceDirectory);
  if (status) status = archive.Finish();
  if (!status) return engine::Result<uintmax_t>::Fail("压缩目录失败: " + status.error);
  auto size = FileSize(zipFilePath);
  if (!size) return engine::Result<uintmax_t>::Fail("压缩目录失败: " + size.error());
  return size;
}

void FileManager::ReportPacked(const fs::path& zipFilePath, const engine::Result<uintmax_t>& size) {
  if (!size) {
    LogError(size.error());
    return;
  }
  LogMessage("目录压缩成功: " + zipFilePath.string());
  LogMessage("压缩文件大小: " + Kilobytes(*size) + " KB");
}

// Walks depth first, a folder's own files before its subfolders, and stops at the first error. The
// base stays the same through the recursion: with base "maps", the file "maps/a/b.txt" becomes the
// entry "a/b.txt". A folder without files adds nothing.
engine::Status FileManager::AddDirectoryToZip(engine::ZipWriter& archive, const fs::path& sourceDirectory,
                                              const fs::path& baseDirectory) {
  auto files = engine::Files::ListFiles(sourceDirectory);
  if (!files) return engine::Status::Fail(files.error());
  for (const std::string& name : *files) {
    const fs::path file = sourceDirectory / name;
    if (!engine::Files::IsPlainFile(file)) continue;  // the listing follows links; the archive never holds one
    auto bytes = engine::Files::ReadAllBytes(file);
    if (!bytes) return engine::Status::Fail(bytes.error());
    const std::string entry = file.lexically_relative(baseDirectory).generic_string();
    if (engine::Status added = archive.Add(entry, *bytes); !added) return added;
  }
  auto folders = engine::Files::ListDirectories(sourceDirectory);
  if (!folders) return engine::Status::Fail(folders.error());
  for (const std::string& name : *folders) {
    const fs::path folder = sourceDirectory / name;
    // Skipping linked folders also keeps the recursion finite when a link points back to a parent.
    if (!engine::Files::IsPlainDirectory(folder)) continue;
    if (engine::Status added = AddDirectoryToZip(archive, folder, baseDirectory); !added) return added;
  }
  return engine::Status::Ok();
}

// Unpacking

void FileManager::ExtractZipToDirectory(const fs::path& zipFilePath, const fs::path& extractDirectory,
                                        DoneCallback callback, engine::ZipLimits limits) {
  StartRoutine(ExtractRoutine(zipFilePath, extractDirectory, std::move(callback), limits));
}

// Parameters are taken by value because the coroutine goes on after the caller has returned;
// references could dangle after the first co_await. Each co_return comes after a log line and one
// call of the callback, if there is one.
engine::Routine FileManager::ExtractRoutine(fs::path zipFilePath, fs::path extractDirectory, DoneCallback callback,
                                            engine::ZipLimits limits) {
  // Here retry counts the attempts that found a file busy. If all three do, there are waits after
  // the first and second, and the third brings retry to 3 and ends the routine: two waits of one
  // second.
  for (int retry = 0;;) {
    if (!engine::Files::Exists(zipFilePath)) {
      LogError("zip文件不存在: " + zipFilePath.string());
      if (callback) callback(false);
      co_return;
    }
    LogMessage("开始解压文件 (尝试 " + std::to_string(retry + 1) + "/" + std::to_string(kExtractAttempts) +
               "): " + zipFilePath.string());
    // Captures copies and touches no member, since it may run off the main thread.
    auto attempt = [zipFilePath, extractDirectory, limits] {
      Unpacked out;
      out.status = engine::Files::CreateDirectories(extractDirectory);
      if (out.status) {
        auto reader = engine::ZipReader::Open(zipFilePath, limits);
        out.status = reader ? engine::ExtractAll(*reader, extractDirectory, {.skipEmptyFiles = true}, &out.why)
                            : engine::Status::Fail(reader.error());
      }
      return out;
    };
    Unpacked unpacked;
    if (unpackOnWorker) {
      // A named task: GCC 12 mishandles a capturing lambda's temporary inside a co_await expression.
      const auto task = engine::RunOnWorker(attempt);
      auto done = co_await task;
      unpacked = done ? *done : Unpacked{engine::Status::Fail(done.error()), engine::ExtractFailure::Other};
    } else {
      unpacked = attempt();
    }
    const engine::Status& status = unpacked.status;
    const engine::ExtractFailure why = unpacked.why;
    if (status) {
      LogMessage("文件解压成功: " + extractDirectory.string());
      if (callback) callback(true);
      co_return;
    }
    // Waiting can help with a busy file; a damaged archive would fail the same way again, so the
    // other reasons end the routine at once.
    if (why != engine::ExtractFailure::FileBusy) {
      LogError("解压文件失败: " + status.error);
      if (callback) callback(false);
      co_return;
    }
    ++retry;
    LogMessage("文件被占用，等待重试 (" + std::to_string(retry) + "/" + std::to_string(kExtractAttempts) +
               "): " + status.error);
    if (retry >= kExtractAttempts) {
      LogError("解压文件失败，文件被占用: " + status.error);
      if (callback) callback(false);
      co_return;
    }
    co_await engine::WaitRealtime(kExtractRetrySeconds);
  }
}

// Test archive

void FileManager::CreateTestFileAndZip(PathCallback callback) {
  LogMessage("开始创建测试文件...");
  const fs::path folder = engine::Paths::TemporaryCachePath() / "TestFiles";
  const fs::path text = folder / "test.txt";
  const fs::path zip = engine::Paths::TemporaryCachePath() / "test.zip";
  const std::string content = "这是一个测试文件\n创建时间: " + engine::WallClock::Format(engine::WallClock::NowLocal()) +
                              "\n" + std::string(engine::Application::version()) + "\n平台: " +
                              std::string(engine::Application::platformName()) + "\n";
  engine::Status status = engine::Files::CreateDirectories(folder);
  if (status) status = engine::Files::WriteFileAtomic(text, content);
  if (status) status = engine::Files::Delete(zip);
  if (status) {
    // The inner block destroys the writer before the size of the file is read.
    engine::ZipWriter archive(zip);
    status = archive.Add("test.txt", engine::AsBytes(content));  // the text just written, not read back
    if (status) status = archive.Finish();
  }
  auto size = status ? FileSize(zip) : engine::Result<uintmax_t>::Fail(status.error);
  if (!size) {
    LogError("创建测试文件失败: " + size.error());
    if (callback) callback(std::nullopt);
    return;
  }
  // Set after success alone, so a failed run keeps the earlier path. That archive may already be
  // deleted by then, which HasExportableFile notices by looking at the disk.
  testZipPath = zip.string();
  LogMessage("测试文件创建成功！");
  LogMessage("文件路径: " + testZipPath);
  LogMessage("文件大小: " + Kilobytes(*size) + " KB");
  OnFileCreated(testZipPath);
  if (callback) callback(testZipPath);
}
