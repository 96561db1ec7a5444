// Stand-in for the platform's document picker beside the Android bridge: storage permissions
// (read, read and write), picking one file of any type and exporting a file to a place the player
// chooses. Every answer comes later, on the main thread. Without an installed backend nothing can
// be picked or exported (the desktop's in-game dialog is installed by the application).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class FilePicker {
 public:
  enum class Access { Read, ReadWrite };
  using PickAnswer = std::function<void(std::optional<std::string>)>;

  virtual ~FilePicker() = default;
  virtual bool HasPermission(Access access) = 0;
  virtual void RequestPermission(Access access, std::function<void(bool)> answer) = 0;
  // Nothing when the player cancels.
  virtual void PickFile(PickAnswer answer) = 0;
  virtual void ExportFile(const std::string& path, std::function<void(bool)> answer) = 0;

  static FilePicker& Current();
  static void Install(std::unique_ptr<FilePicker> picker);  // nullptr restores the default
};

// Permissions granted; a pick is cancelled and an export fails (nothing to show them with).
class NullFilePicker : public FilePicker {
 public:
  bool HasPermission(Access) override { return true; }
  void RequestPermission(Access, std::function<void(bool)> answer) override;
  void PickFile(PickAnswer answer) override;
  void ExportFile(const std::string& path, std::function<void(bool)> answer) override;
};

// Scripts the system's state and the answers. A scripted answer arrives at the next main-thread
// pump; with hold set, requests wait until the test answers them with Answer*().
class FakeFilePicker : public FilePicker {
 public:
  bool readGranted = true;
  bool writeGranted = true;
  bool grantOnRequest = true;
  std::optional<std::string> pickAnswer;  // nothing: cancelled
  bool exportAnswer = true;
  bool hold = false;

  int permissionRequests = 0;
  int picks = 0;
  std::deque<std::string> exported;  // paths handed to ExportFile, in order

  bool HasPermission(Access access) override;
  void RequestPermission(Access access, std::function<void(bool)> answer) override;
  void PickFile(PickAnswer answer) override;
  void ExportFile(const std::string& path, std::function<void(bool)> answer) override;

  // Held requests, answered in order; false when none waits.
  bool AnswerPermission(bool granted);
  bool AnswerPick(std::optional<std::string> path);
  bool AnswerExport(bool ok);

 private:
  std::deque<std::pair<Access, std::function<void(bool)>>> heldPermissions_;
  std::deque<PickAnswer> heldPicks_;
  std::deque<std::function<void(bool)>> heldExports_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // posted answers die with the fake
};

}  // namespace engine
