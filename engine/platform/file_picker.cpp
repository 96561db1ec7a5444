/*
 * Keeps one process-wide picker, reached through Current and swapped through Install, and
 * implements its null and scripted versions. A request carries a callback; when it is not held,
 * the reply is posted to the main thread with a weak token and dropped if the token has expired by
 * then. The scripted picker can queue requests by kind instead, and its Answer methods then run
 * the oldest callback directly, before they return.
 */
#include "engine/platform/file_picker.h"

#include <utility>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

std::unique_ptr<FilePicker>& Slot() {
  static std::unique_ptr<FilePicker> picker = std::make_unique<NullFilePicker>();
  return picker;
}

// The value is fixed when the request is made: changing pickAnswer or exportAnswer afterwards does
// not alter a reply already posted.
template <class F, class T>
void PostAnswer(std::weak_ptr<int> life, F answer, T value) {
  if (!answer) return;
  MainThread::Post([life = std::move(life), answer = std::move(answer), value = std::move(value)] {
    if (!life.expired()) answer(value);
  });
}

std::shared_ptr<int>& NullLife() {
  static auto life = std::make_shared<int>(0);
  return life;
}

}  // namespace

FilePicker& FilePicker::Current() { return *Slot(); }

// Destroys the previous picker, so a reference obtained from Current must not be kept across this
// call.
void FilePicker::Install(std::unique_ptr<FilePicker> picker) {
  Slot() = picker ? std::move(picker) : std::make_unique<NullFilePicker>();
}

void NullFilePicker::RequestPermission(Access, std::function<void(bool)> answer) {
  PostAnswer(NullLife(), std::move(answer), true);
}

void NullFilePicker::PickFile(PickAnswer answer) {
  PostAnswer(NullLife(), std::move(answer), std::optional<std::string>());
}

void NullFilePicker::ExportFile(const std::string&, std::function<void(bool)> answer) {
  PostAnswer(NullLife(), std::move(answer), false);
}

bool FakeFilePicker::HasPermission(Access access) {
  return access == Access::Read ? readGranted : readGranted && writeGranted;
}

void FakeFilePicker::RequestPermission(Access access, std::function<void(bool)> answer) {
  ++permissionRequests;
  if (hold) {
    heldPermissions_.emplace_back(access, std::move(answer));
    return;
  }
  std::weak_ptr<int> life = life_;
  // The flags change only on delivery, and grantOnRequest is read then too. The token is checked
  // first because the task uses this.
  MainThread::Post([this, life, access, answer = std::move(answer)] {
    if (life.expired()) return;
    if (grantOnRequest) {
      readGranted = true;
      if (access == Access::ReadWrite) writeGranted = true;
    }
    if (answer) answer(grantOnRequest);
  });
}

void FakeFilePicker::PickFile(PickAnswer answer) {
  ++picks;
  if (hold) heldPicks_.push_back(std::move(answer));
  else PostAnswer(life_, std::move(answer), pickAnswer);
}

void FakeFilePicker::ExportFile(const std::string& path, std::function<void(bool)> answer) {
  exported.push_back(path);
  if (hold) heldExports_.push_back(std::move(answer));
  else PostAnswer(life_, std::move(answer), exportAnswer);
}

bool FakeFilePicker::AnswerPermission(bool granted) {
  if (heldPermissions_.empty()) return false;
  auto [access, answer] = std::move(heldPermissions_.front());
  // Removed before the callback runs, so a callback that makes or answers another request never
  // meets this entry again.
  heldPermissions_.pop_front();
  if (granted) {
    readGranted = true;
    if (access == Access::ReadWrite) writeGranted = true;
  }
  if (answer) answer(granted);
  return true;
}

bool FakeFilePicker::AnswerPick(std::optional<std::string> path) {
  if (heldPicks_.empty()) return false;
  PickAnswer answer = std::move(heldPicks_.front());
  heldPicks_.pop_front();
  if (answer) answer(std::move(path));
  return true;
}

bool FakeFilePicker::AnswerExport(bool ok) {
  if (heldExports_.empty()) return false;
  auto answer = std::move(heldExports_.front());
  heldExports_.pop_front();
  if (answer) answer(ok);
  return true;
}

}  // namespace engine
