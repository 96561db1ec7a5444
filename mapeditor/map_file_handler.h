// Map archives handed over by other apps: the game started with a VIEW intent on a file or content
// URI (on desktop, the command line's MAPFILE) imports that archive once the privacy agreement is
// given, telling the player in its notification (green for progress and success, red for
// failure, hidden after 3 s) and in the menu's tip line. The start intent is read once per run;
// one handed-over file is processed at a time, and its temporary copies are deleted once the
// import has answered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

class MapFileHandler : public engine::Component {
 public:
  static inline MapFileHandler* Instance = nullptr;  // the last one created
  static constexpr uintmax_t kMinFileBytes = 100;
  static constexpr size_t kCopyBlockBytes = 16384;
  static constexpr float kNotificationSeconds = 3;
  static constexpr engine::Color kSuccessColor{0, 1, 0, 1};
  static constexpr engine::Color kFailureColor{1, 0, 0, 1};

  engine::Ref<engine::GameObject> mapImportNotification;
  engine::Ref<engine::Text> notificationText;
  std::string pendingMapFile;
  bool isProcessingFile = false;
  // Whether the start intent may be read yet; empty: once the privacy agreement is given.
  std::function<bool()> mayReadStartIntent;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void CheckForPendingFile();
  void ProcessMapFile(const std::string& path);
  void SetPendingFile(const std::string& path);
  const std::string& GetPendingFilePath() const { return pendingMapFile; }
  bool HasPendingFile() const { return !pendingMapFile.empty(); }
  void ProcessPendingFile();
  void ShowNotification(const std::string& message, bool isSuccess);
  void HideNotification();

  // The size and header check of a handed-over file (logged).
  static bool ValidateMapFile(const std::filesystem::path& file);
  // A URI as a readable file: a file URI's path, or a content URI's stream copied into the cache.
  static std::optional<std::filesystem::path> ResolveUri(const std::string& uri);
  // Copies at most the archive size limit; false (and no target) when empty, over it or failed.
  static bool CopyStream(std::istream& in, const std::filesystem::path& target);
  // A free "temp_map_{ticks}.map" in the temporary cache folder.
  static std::filesystem::path NewTempPath();

 private:
  engine::Routine ProcessRoutine(std::string path);
  void Finish(const std::string& message, bool isSuccess);
  bool startIntentRead_ = false;
  double hideAt_ = -1;
  std::optional<std::filesystem::path> streamCopy_;  // a content URI's copy, gone after the import
};
