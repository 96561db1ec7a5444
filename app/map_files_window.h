// Development builds: the debug window "地图文件" in the menu, binding the file manager's test
// archive, export and import and the map archive's export and import of a typed map name, with
// the file manager's log lines below.
#pragma once

#include <deque>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace app {

class MapFilesWindow : public engine::Component {
 public:
  static constexpr size_t kShownLines = 12;

  std::string mapName;
  bool allowReplace = false;  // the asker's answer when an import names an existing map

  const std::deque<std::string>& lines() const { return lines_; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Draw();
  void Add(const std::string& line);

  engine::EventToken window_, messages_, errors_;
  std::deque<std::string> lines_;
  bool subscribed_ = false;
};

}  // namespace app
