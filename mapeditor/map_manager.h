// The menu's map library screen, for now the least of it: the menu's map button opens the list
// panel with the local maps (none yet: the map folders' listing comes with the library's own
// work), and its close button hides it again.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "match/session/map_data.h"

class MapManager : public engine::Component {
 public:
  static inline MapManager* instance = nullptr;  // the last one created

  engine::Ref<engine::GameObject> mapListPanel;
  engine::Ref<engine::GameObject> mapListContent;
  std::vector<MapData> allMaps;
  bool isShowingOnlineMaps = false;

  void Awake() override;
  void OnDestroy() override;

  void ShowMapList();
  void ShowLocalMaps();
  void HideMapList();
};
