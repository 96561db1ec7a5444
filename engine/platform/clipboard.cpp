/*
 * Forwards each clipboard call to one process-wide backend, holding one mutex throughout so that a
 * swap cannot destroy a backend in the middle of a call. The mutex is not recursive, so a backend
 * must not call Clipboard from its own methods.
 */
#include "engine/platform/clipboard.h"

#include <mutex>

namespace engine {
namespace {

class InProcessClipboard : public ClipboardBackend {
 public:
  void SetText(std::string_view text) override { text_ = std::string(text); }
  std::string GetText() override { return text_; }

 private:
  std::string text_;
};

struct ClipboardState {
  std::mutex mutex;
  std::unique_ptr<ClipboardBackend> backend = std::make_unique<InProcessClipboard>();
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

}  // namespace

void Clipboard::SetText(std::string_view text) {
  std::lock_guard lock(State().mutex);
  State().backend->SetText(text);
}

std::string Clipboard::GetText() {
  std::lock_guard lock(State().mutex);
  return State().backend->GetText();
}

void Clipboard::SetBackend(std::unique_ptr<ClipboardBackend> backend) {
  std::lock_guard lock(State().mutex);
  // The old backend is destroyed here, under the lock.
  State().backend = backend ? std::move(backend) : std::make_unique<InProcessClipboard>();
}

}  // namespace engine
