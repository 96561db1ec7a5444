// The game's one door to files outside its own folders and to zip archives: the platform's file
// picker (import one file, export one file, with the storage permission each needs), packing a
// folder into a zip and unpacking one into a folder. Progress goes to log lines and events, every
// result to an optional callback; it shows nothing itself. Picks, exports and unpacking answer
// later on the main thread; packing answers before it returns.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/platform/zip_archive.h"

class FileManager : public engine::Component {
 public:
  using PathCallback = std::function<void(std::optional<std::string>)>;
  using DoneCallback = std::function<void(bool)>;

  static constexpr int kExtractAttempts = 3;
  static constexpr float kExtractRetrySeconds = 1;  // real time

  static inline FileManager* Instance = nullptr;

  engine::Event<const std::string&> OnLogMessage;
  engine::Event<const std::string&> OnFileCreated;
  engine::Event<bool> OnFileExported;
  engine::Event<const std::optional<std::string>&> OnFileImported;
  engine::Event<const std::string&> OnError;
  std::string testZipPath;

  void Awake() override;
  void OnDestroy() override;

  void ImportFile(PathCallback callback = {});
  void ImportZipFile(PathCallback callback = {}) { ImportFile(std::move(callback)); }
  void ExportFile(const std::string& filePath, DoneCallback callback = {});
  void ExportZipFile(DoneCallback callback = {});

  // Regular files only, named relative to the folder with '/', in path order; folders, empty
  // folders and links are not kept. A failed packing leaves no zip. Answers before it returns.
  void CreateZipFromDirectory(const std::filesystem::path& sourceDirectory, const std::filesystem::path& zipFilePath,
                              DoneCallback callback = {});
  // The same packing on a worker task, answered on the main thread on a later frame (also when
  // this manager is gone by then, without its log lines).
  void CreateZipFromDirectoryAsync(const std::filesystem::path& sourceDirectory,
                                   const std::filesystem::path& zipFilePath, DoneCallback callback = {});
  static engine::Status AddDirectoryToZip(engine::ZipWriter& archive, const std::filesystem::path& sourceDirectory,
                                          const std::filesystem::path& baseDirectory);
  // Every name is checked before anything is written; a busy destination is tried again.
  void ExtractZipToDirectory(const std::filesystem::path& zipFilePath, const std::filesystem::path& extractDirectory,
                             DoneCallback callback = {}, engine::ZipLimits limits = {});
  // Each unpacking attempt runs on a worker task; tests of the retry's timing run it inline.
  bool unpackOnWorker = true;

  // Developer aid: "TestFiles/test.txt" packed alone into "test.zip" in the temporary cache.
  void CreateTestFileAndZip(PathCallback callback = {});
  bool HasExportableFile() const;
  const std::string& GetTestZipPath() const { return testZipPath; }

  void LogMessage(const std::string& message);
  void LogError(const std::string& error);

 private:
  void OpenPicker(const PathCallback& callback);
  void OnPicked(const std::optional<std::string>& path, const PathCallback& callback);
  std::optional<std::string> ProcessImportedFile(const std::string& path, uintmax_t size);
  void EndImport(const PathCallback& callback, const std::optional<std::string>& path);
  void ExportWithPermission(const std::string& filePath, const DoneCallback& callback);
  void HandToPicker(const std::string& filePath, const DoneCallback& callback);
  void EndExport(const DoneCallback& callback, bool ok);
  static engine::Result<uintmax_t> PackDirectory(const std::filesystem::path& sourceDirectory,
                                                 const std::filesystem::path& zipFilePath);
  void ReportPacked(const std::filesystem::path& zipFilePath, const engine::Result<uintmax_t>& size);
  engine::Routine ExtractRoutine(std::filesystem::path zipFilePath, std::filesystem::path extractDirectory,
                                 DoneCallback callback, engine::ZipLimits limits);
  std::function<void()> Guarded(std::function<void()> action);

  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // answers after destruction are dropped
};
