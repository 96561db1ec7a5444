/*
 * Checks the in-process default, a swap to a recording backend and the swap back, which loses the
 * earlier text.
 */
#include "engine/platform/clipboard.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class RecordingClipboard : public ClipboardBackend {
 public:
  // Borrows the sink, which must outlive the installed backend.
  explicit RecordingClipboard(std::string* sink) : sink_(sink) {}
  void SetText(std::string_view text) override { *sink_ = std::string(text); }
  // Differs from the text that was set, so a match proves the call reached this backend.
  std::string GetText() override { return "from backend"; }

 private:
  std::string* sink_;
};

TEST(ClipboardTest, InProcessByDefaultAndReplaceable) {
  Clipboard::SetBackend(nullptr);
  Clipboard::SetText("地图分享码 ABC-123");
  EXPECT_EQ(Clipboard::GetText(), "地图分享码 ABC-123");

  std::string sink;
  Clipboard::SetBackend(std::make_unique<RecordingClipboard>(&sink));
  Clipboard::SetText("copied");
  EXPECT_EQ(sink, "copied");
  EXPECT_EQ(Clipboard::GetText(), "from backend");

  Clipboard::SetBackend(nullptr);  // back to a fresh in-process clipboard
  EXPECT_EQ(Clipboard::GetText(), "");
}

}  // namespace
}  // namespace engine
