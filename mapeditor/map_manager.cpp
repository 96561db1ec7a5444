#include "mapeditor/map_manager.h"

#include "match/aus.h"
#include "match/menu_panels.h"

void MapManager::Awake() {
  instance = this;
  MenuMapLibrary::show = [] {
    if (MapManager* maps = instance) maps->ShowMapList();
  };
}

void MapManager::OnDestroy() { engine::ReleaseSingleton(this, instance); }

void MapManager::ShowMapList() {
  aus::Click();
  if (engine::GameObject* panel = mapListPanel.get()) panel->SetActive(true);
  ShowLocalMaps();
}

void MapManager::ShowLocalMaps() {
  isShowingOnlineMaps = false;
  // The list shows allMaps; the folders are read once the map library lists them.
  if (engine::GameObject* content = mapListContent.get())
    for (engine::Transform* child : content->transform().children()) engine::Destroy(child->gameObject());
}

void MapManager::HideMapList() {
  aus::Click();
  if (engine::GameObject* panel = mapListPanel.get()) panel->SetActive(false);
}
