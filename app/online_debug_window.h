// Development builds: the debug window "在线调试" in the menu. It opens the online browser's
// upload panel for a typed local map (the library's detail keeps its upload button hidden),
// approves a map at the server's review script as a reviewer would, and runs the upload
// diagnostics, with their log lines below.
#pragma once

#include <deque>
#include <string>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace app {

class OnlineDebugWindow : public engine::Component {
 public:
  static constexpr size_t kShownLines = 12;

  std::string mapName;

  const std::deque<std::string>& lines() const { return lines_; }

  void Start() override;
  void OnDestroy() override;

 private:
  void Draw();
  void Add(const std::string& line);
  void Approve();

  engine::EventToken window_;
  engine::LogSubscription logs_;
  bool capturing_ = false;
  std::deque<std::string> lines_;
};

}  // namespace app
