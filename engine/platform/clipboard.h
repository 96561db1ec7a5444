// The system clipboard behind a replaceable backend. The default keeps the text in process
// (headless runs and tests); the window code installs the SDL backend when it opens a window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() = 0;
};

class Clipboard {
 public:
  static void SetText(std::string_view text);
  static std::string GetText();
  // nullptr restores the in-process backend.
  static void SetBackend(std::unique_ptr<ClipboardBackend> backend);
};

}  // namespace engine
