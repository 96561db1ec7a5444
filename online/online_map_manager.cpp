/*
 * Connects the online map screen with MapNetworkManager. Button handlers turn clicks into
 * requests, and the client's events, subscribed in Start, bring back map lists, results and
 * errors, which go to the library callbacks, the page controls and Tip. Awake finds the client
 * before Start subscribes to its events. Page numbers live in the client and are just read here,
 * while the sort mode, the last list and the selected map are kept in this component. Widgets and
 * library callbacks are optional and tested before use.
 */
#include "online/online_map_manager.h"

#include <filesystem>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/platform/prefs.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "mapeditor/map_data_saver.h"
#include "match/aus.h"
#include "match/main_menu.h"
#include "online/map_network_manager.h"

namespace {

void Show(engine::Component* c, bool on) {
  if (c) c->gameObject().SetActive(on);
}

// The click sounds even when there is no panel to switch.
void ClickAndShow(engine::GameObject* panel, bool on) {
  aus::Click();
  if (panel) panel->SetActive(on);
}

}  // namespace

void OnlineMapManager::Awake() {
  // A client assigned beforehand is kept; the scene is searched when the field is empty. If none
  // is found, isInitialized is not set, but Start still wires up the widgets.
  if (!networkManager) networkManager = gameObject().scene().FindObjectOfType<MapNetworkManager>(true);
  if (!networkManager) {
    engine::Log::Error("未找到MapNetworkManager，请确保场景中存在该组件");
    return;
  }
  isInitialized = true;
  engine::Log::Info("在线地图管理器初始化完成");
}

void OnlineMapManager::Start() {
  if (confirmUploadButton) confirmUploadButton->onClick.AddListener(*this, [this] { UploadMap(); });
  if (cancelUploadButton) cancelUploadButton->onClick.AddListener(*this, [this] { HideUploadPanel(); });
  if (uploadPanel) uploadPanel->SetActive(false);
  if (MapNetworkManager* client = networkManager) {
    tokens_.push_back(client->OnOnlineMapsLoaded.Subscribe([this](const std::vector<MapData>& maps) {
      // The list is stored before the library callback runs, so the callback gets the stored copy
      // and anything it calls on this object sees the new maps.
      onlineMaps = maps;
      UpdatePageInfo();
      if (libraryOnlineMapsLoaded) libraryOnlineMapsLoaded(onlineMaps);
    }));
    tokens_.push_back(client->OnOnlineMapsLoadFailed.Subscribe([this](const std::string& text) {
      if (hideLibraryLoading) hideLibraryLoading();
      Tip(text);
    }));
    tokens_.push_back(client->OnMapUploadSuccess.Subscribe([this](const MapData& map) {
      if (uploadStatusText) uploadStatusText->SetText("上传成功！");
      Tip("地图 '" + map.mapName + "' 上传成功，等待审核");
      if (uploadPanel) uploadPanel->SetActive(false);
      // The selection is dropped before the detail view closes, the reverse of
      // HideOnlineMapDetail.
      selectedOnlineMap.reset();
      if (closeLibraryDetail) closeLibraryDetail();
    }));
    tokens_.push_back(client->OnMapUploadFailed.Subscribe([this](const std::string& text) {
      Tip("地图上传失败: " + text);
      // The panel closes on failure too, so the reason has to reach the user through the tip.
      if (uploadPanel) uploadPanel->SetActive(false);
    }));
    tokens_.push_back(client->OnMapDownloadSuccess.Subscribe([this](const std::string& name) {
      Tip("地图 '" + name + "' 下载成功");
      if (hideLibraryLoading) hideLibraryLoading();
      // Listeners get the selected map, not a record looked up by the downloaded name.
      OnOnlineMapDownloaded.Invoke(selectedOnlineMap);
    }));
    tokens_.push_back(client->OnMapDownloadFailed.Subscribe([this](const std::string& text) {
      if (hideLibraryLoading) hideLibraryLoading();
      Tip("地图下载失败: " + text);
    }));
  }
  const std::pair<engine::Button*, void (OnlineMapManager::*)()> paging[] = {
      {prevPageButton, &OnlineMapManager::OnPrevPage},
      {nextPageButton, &OnlineMapManager::OnNextPage},
      {startPageButton, &OnlineMapManager::OnStartPage},
      {endPageButton, &OnlineMapManager::OnEndPage}};
  // The handler is copied into the lambda because the table is a local array that is gone when
  // Start returns.
  for (const auto& [button, handler] : paging)
    if (button) button->onClick.AddListener(*this, [this, handler = handler] { (this->*handler)(); });
  // Sets label and buttons before the first list arrives, so paging buttons with no page to go to
  // start out disabled.
  UpdatePageInfo();
  if (mapModeDropdown) {
    mapModeDropdown->ClearOptions();
    // The order must match kModes in OnSortModeChanged, since the dropdown reports just the index:
    // 0 is time, 1 downloads, 2 level.
    mapModeDropdown->AddOptions(std::vector<std::string>{"时间排序", "下载量排序", "等级排序"});
    mapModeDropdown->onValueChanged.AddListener(*this, [this](int index) { OnSortModeChanged(index); });
  }
  if (quickDownloadButton) {
    // Clears earlier listeners so that one click opens the panel once. The button then stays
    // hidden until ShowOnlineMaps(true).
    quickDownloadButton->onClick.RemoveAllListeners();
    quickDownloadButton->onClick.AddListener(*this, [this] { ShowQuickDownloadPanel(); });
    Show(quickDownloadButton, false);
  }
  if (quickDownloadPanel) quickDownloadPanel->SetActive(false);
  if (quickDownloadConfirmButton) {
    quickDownloadConfirmButton->onClick.RemoveAllListeners();
    quickDownloadConfirmButton->onClick.AddListener(*this, [this] { OnQuickDownloadConfirm(); });
  }
  if (quickDownloadCancelButton) {
    quickDownloadCancelButton->onClick.RemoveAllListeners();
    quickDownloadCancelButton->onClick.AddListener(*this, [this] { HideQuickDownloadPanel(); });
  }
  if (onlyMyMapToggle) {
    Show(onlyMyMapToggle, false);
    // The new value is ignored here because LoadOnlineMapsWithToggle reads the toggle itself.
    onlyMyMapToggle->onValueChanged.AddListener(*this, [this](bool) { LoadOnlineMapsWithToggle(); });
  }
}

// Sends the text two ways: to the onTip listeners, and to the main menu when one exists.
void OnlineMapManager::Tip(const std::string& text) {
  onTip.Invoke(text);
  if (main* menu = main::Instance) menu->Tip(text);
}

std::string OnlineMapManager::GetUserID() { return engine::Prefs::GetString("unionId", ""); }

// Adds the client's page size and the current sort mode to each list request. The answer comes
// later through OnOnlineMapsLoaded or OnOnlineMapsLoadFailed; without a client nothing is sent.
void OnlineMapManager::RequestPage(int page, const std::string& authorId) {
  if (MapNetworkManager* client = networkManager)
    client->LoadOnlineMaps(page, client->onlineMapPageSize, currentSortMode, authorId);
}

void OnlineMapManager::LoadOnlineMaps() {
  if (!networkManager) {
    engine::Log::Error("网络管理器未初始化");
    return;
  }
  RequestPage(networkManager->onlineMapPage, "");
}

void OnlineMapManager::ShowOnlineMaps(bool on) {
  for (engine::Component* c : std::initializer_list<engine::Component*>{
           startPageButton, endPageButton, prevPageButton, nextPageButton, pageInfoText, mapModeDropdown,
           quickDownloadButton, onlyMyMapToggle})
    Show(c, on);
  // Hiding also closes the quick download panel, which would otherwise stay open without its
  // button. Showing does not open it.
  if (!on && quickDownloadPanel) quickDownloadPanel->SetActive(false);
}

void OnlineMapManager::ShowOnlineMapsUI() { ShowOnlineMaps(true); }

void OnlineMapManager::HideOnlineMapsUI() { ShowOnlineMaps(false); }

// Derives the four paging buttons from page and total. On page 2 of 5 all four work; on page 3 of
// 3 just the backward pair does; on page 1 of 1, or without a client, none does.
void OnlineMapManager::UpdatePageInfo() {
  const MapNetworkManager* client = networkManager;
  const int page = client ? client->onlineMapPage : 1;
  const int total = client ? client->onlineMapTotalPages : 1;
  if (pageInfoText && client) pageInfoText->SetText(engine::Format("第{0}/{1}页", page, total));
  const bool back = client && page > 1;
  const bool forward = client && page < total;
  if (prevPageButton) prevPageButton->SetInteractable(back);
  if (startPageButton) startPageButton->SetInteractable(back);
  if (nextPageButton) nextPageButton->SetInteractable(forward);
  if (endPageButton) endPageButton->SetInteractable(forward);
}

void OnlineMapManager::OnPrevPage() {
  aus::Click();
  // The range is tested here again, so the handler does not rely on the button being disabled. The
  // label is not touched; it follows when the list arrives.
  if (networkManager && networkManager->onlineMapPage > 1) RequestPage(networkManager->onlineMapPage - 1, "");
}

void OnlineMapManager::OnNextPage() {
  aus::Click();
  if (networkManager && networkManager->onlineMapPage < networkManager->onlineMapTotalPages)
    RequestPage(networkManager->onlineMapPage + 1, "");
}

void OnlineMapManager::OnStartPage() {
  aus::Click();
  // On the first page already, the click sounds but no request is sent.
  if (networkManager && networkManager->onlineMapPage > 1) RequestPage(1, "");
}

void OnlineMapManager::OnEndPage() {
  aus::Click();
  if (networkManager && networkManager->onlineMapPage < networkManager->onlineMapTotalPages)
    RequestPage(networkManager->onlineMapTotalPages, "");
}

void OnlineMapManager::OnSortModeChanged(int index) {
  static const char* kModes[] = {"time", "download", "level"};
  // An index outside 0 to 2 keeps the previous mode, but the list is still loaded again.
  if (index >= 0 && index < 3) currentSortMode = kModes[index];
  LoadOnlineMaps();
}

void OnlineMapManager::LoadOnlineMapsWithToggle() {
  if (!networkManager) return;
  const bool mine = onlyMyMapToggle && onlyMyMapToggle->isOn();
  RequestPage(networkManager->onlineMapPage, mine ? GetUserID() : "");
}

void OnlineMapManager::ShowOnlineMapDetail(const MapData& mapData) {
  aus::Click();
  // Stored before the view opens, so code run by openLibraryDetail already finds the selection,
  // and a later download event can pass it on.
  selectedOnlineMap = mapData;
  if (openLibraryDetail) openLibraryDetail(mapData);
}

void OnlineMapManager::HideOnlineMapDetail() {
  aus::Click();
  if (closeLibraryDetail) closeLibraryDetail();
  // Cleared last, so closeLibraryDetail can still read which map was shown.
  selectedOnlineMap.reset();
}

bool OnlineMapManager::IsDownloading() const { return networkManager && networkManager->isDownloading; }

bool OnlineMapManager::IsMapDownloaded(const std::string& mapName) const {
  return networkManager && MapDataSaver::MapFileExists(mapName);
}

void OnlineMapManager::DownloadMap(const std::string& mapName, std::function<void()> callback) {
  // Without a client the callback is dropped and not called, so a caller must not count on it.
  if (networkManager) networkManager->DownloadMap(mapName, std::move(callback));
}

void OnlineMapManager::SetUploadMapName(const std::string& mapName) {
  if (uploadMapNameInput) uploadMapNameInput->SetText(mapName);
}

void OnlineMapManager::ShowUploadPanel() {
  ClickAndShow(uploadPanel, true);
  if (uploadStatusText) uploadStatusText->SetText("");
}

void OnlineMapManager::HideUploadPanel() { ClickAndShow(uploadPanel, false); }

// Checks the map step by step, cheap tests first, and stops at the first failure with a tip that
// names the reason. The order matters: the record is loaded once the map is known to exist, and
// the size is read once the path is known to be a regular file.
void OnlineMapManager::UploadMap() {
  aus::Click();
  const std::string name(uploadMapNameInput ? engine::TrimSpace(uploadMapNameInput->text()) : std::string_view());
  if (name.empty()) return Tip("地图名称不能为空");
  if (!MapDataSaver::MapExists(name)) return Tip("本地不存在该地图，请先创建地图");
  std::optional<MapData> record = MapDataSaver::LoadMapData(name);
  if (!record) return Tip("加载本地地图数据失败");
  const std::optional<std::filesystem::path> mapFile = MapDataSaver::GetMapFilePath(name);
  // With an error code the filesystem calls report failure by their result instead of throwing, so
  // a file that cannot be examined counts as missing.
  std::error_code ec;
  if (!mapFile || !std::filesystem::is_regular_file(*mapFile, ec)) return Tip("地图为空，无法上传");
  // Compares for the exact size kEmptyMapBytes; a file one byte larger passes.
  if (std::filesystem::file_size(*mapFile, ec) == kEmptyMapBytes) return Tip("你的地图太空旷了,在丰富一下吧");
  // The cover is just checked for here; its path is not handed to UploadMap.
  const std::optional<std::filesystem::path> cover = MapDataSaver::GetLocalCoverPath(name);
  if (!cover || !std::filesystem::is_regular_file(*cover, ec)) return Tip("地图没有封面，无法上传。请先为地图设置封面。");
  if (!networkManager) return;
  networkManager->UploadMap(*record, mapFile->string());
  // Asked after the call, so the progress text appears if the upload is really running and not
  // when the client turned it down.
  if (uploadStatusText && networkManager->isUploading) uploadStatusText->SetText("正在上传...");
}

void OnlineMapManager::ShowQuickDownloadPanel() {
  ClickAndShow(quickDownloadPanel, true);
  if (quickDownloadInput) quickDownloadInput->SetText("");
}

void OnlineMapManager::HideQuickDownloadPanel() { ClickAndShow(quickDownloadPanel, false); }

void OnlineMapManager::OnQuickDownloadConfirm() {
  aus::Click();
  // The trimmed text is copied into a string in the same statement, because a view into the
  // temporary input text would not outlive it.
  const std::string name(engine::TrimSpace(quickDownloadInput ? quickDownloadInput->text() : std::string()));
  if (name.empty()) return Tip("请输入地图名称");
  DownloadUnreviewedMap(name);
  // The panel closes as soon as the request is handed over, without waiting for a result. An empty
  // name returns earlier and leaves it open for another try.
  if (quickDownloadPanel) quickDownloadPanel->SetActive(false);
}

void OnlineMapManager::DownloadUnreviewedMap(const std::string& mapName) {
  if (!networkManager) return;
  // The answer may come after this component is destroyed. The reference then turns empty and the
  // tip is dropped; the bare this pointer could not show that.
  engine::Ref<engine::Component> self(*this);
  networkManager->DownloadUnreviewedMap(mapName, [this, self](const std::string& tip) {
    if (self) Tip(tip);
  });
}
