// The online side of the map library: paging, the sort choice, the only-my-maps toggle, the
// upload confirmation and the quick download of maps awaiting review. List, download and upload
// work is the client's (MapNetworkManager); this turns its events into tips and into the
// library's refreshes, which reach the library through the hooks the menu wires.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "match/session/map_data.h"

namespace engine {
class Button;
class Dropdown;
class InputField;
class Text;
class Toggle;
}  // namespace engine
class MapNetworkManager;

class OnlineMapManager : public engine::Component {
 public:
  static constexpr uintmax_t kEmptyMapBytes = 102400;  // the size of an untouched map

  engine::GameObject* uploadPanel = nullptr;
  engine::Text* uploadMapNameInput = nullptr;
  engine::Button* confirmUploadButton = nullptr;
  engine::Button* cancelUploadButton = nullptr;
  engine::Text* uploadStatusText = nullptr;
  MapNetworkManager* networkManager = nullptr;
  std::vector<std::string> availableMapModes{"自由模式", "团队竞技", "占领模式"};
  engine::Button* startPageButton = nullptr;
  engine::Button* endPageButton = nullptr;
  engine::Button* prevPageButton = nullptr;
  engine::Button* nextPageButton = nullptr;
  engine::Text* pageInfoText = nullptr;
  engine::Dropdown* mapModeDropdown = nullptr;
  engine::Toggle* onlyMyMapToggle = nullptr;
  engine::Button* quickDownloadButton = nullptr;
  engine::GameObject* quickDownloadPanel = nullptr;
  engine::InputField* quickDownloadInput = nullptr;
  engine::Button* quickDownloadConfirmButton = nullptr;
  engine::Button* quickDownloadCancelButton = nullptr;
  std::vector<MapData> onlineMaps;
  std::optional<MapData> selectedOnlineMap;
  bool isInitialized = false;
  std::string currentSortMode = "time";

  engine::Event<const std::optional<MapData>&> OnOnlineMapDownloaded;
  // What the player is told (the menu's tip shows it too).
  engine::Event<const std::string&> onTip;

  // The library's side, wired by the menu: rebuild its online rows, hide its loading panel,
  // open and close its detail panel for an online map.
  std::function<void(const std::vector<MapData>&)> libraryOnlineMapsLoaded;
  std::function<void()> hideLibraryLoading;
  std::function<void(const MapData&)> openLibraryDetail;
  std::function<void()> closeLibraryDetail;

  void Awake() override;
  void Start() override;

  void LoadOnlineMaps();
  void ShowOnlineMapsUI();
  void HideOnlineMapsUI();
  void ShowOnlineMapDetail(const MapData& mapData);
  void HideOnlineMapDetail();
  bool IsDownloading() const;
  bool IsMapDownloaded(const std::string& mapName) const;
  void DownloadMap(const std::string& mapName, std::function<void()> callback);
  void SetUploadMapName(const std::string& mapName);
  void ShowUploadPanel();
  void HideUploadPanel();
  void UploadMap();
  void OnPrevPage();
  void OnNextPage();
  void OnStartPage();
  void OnEndPage();
  void OnSortModeChanged(int index);
  void LoadOnlineMapsWithToggle();
  void ShowQuickDownloadPanel();
  void HideQuickDownloadPanel();
  void OnQuickDownloadConfirm();
  void DownloadUnreviewedMap(const std::string& mapName);
  std::vector<MapData> GetOnlineMaps() const { return onlineMaps; }
  const std::optional<MapData>& GetSelectedOnlineMap() const { return selectedOnlineMap; }
  static std::string GetUserID();
  // Refreshes the page line and which paging buttons are usable.
  void UpdatePageInfo();

 private:
  void Tip(const std::string& text);
  void ShowOnlineMaps(bool on);
  void RequestPage(int page, const std::string& authorId);
  std::vector<engine::EventToken> tokens_;
};
