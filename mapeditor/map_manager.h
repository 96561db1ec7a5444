// The menu's map library screen: the list of the maps on the device, one map's detail panel, and
// creating, copying, renaming and deleting local maps, and starting a match on one to play or edit
// it. Every panel, label and button is authored with the scene and optional: an absent one is
// skipped. Tips go through the menu's tip line (translated there); every button handler plays the
// click sound first unless stated.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "mapeditor/map_data_saver.h"
#include "match/session/map_data.h"

struct MapStatistics {
  int totalMaps = 0;
  int publicMaps = 0;
  int privateMaps = 0;
  std::map<std::string, int> mapsByMode;
};

class MapManager : public engine::Component {
 public:
  static inline MapManager* instance = nullptr;  // the last one created
  static constexpr size_t kMaxNameUnits = 10;    // UTF-16 units of a typed name
  static constexpr const char* kUserIdKey = "unionId";
  static constexpr const char* kUserNameKey = "unname";
  static constexpr const char* kDefaultMode = "创造模式";  // a new map's mode without a dropdown
  // A cover file is untrusted (archives, downloads): larger files or pictures are not shown.
  static inline uintmax_t maxCoverFileBytes = uintmax_t{2} << 20;
  static inline int maxCoverSide = 2048;
  static constexpr int kDetailCoverSide = 256;

  // list
  engine::Ref<engine::GameObject> mapListPanel;
  engine::Ref<engine::GameObject> mapListContent;
  // Makes one list entry under the container; its labels are filled by their object names.
  std::function<engine::GameObject&(engine::Transform& container)> mapItemPrefab;
  engine::Ref<engine::Button> createNewMapButton, closeButton, localMapsButton, onlineMapsButton, refreshButton,
      importMapButton;
  // create
  engine::Ref<engine::GameObject> createMapPanel;
  engine::Ref<engine::InputField> mapNameInput;
  engine::Ref<engine::Dropdown> mapModeDropdown;
  engine::Ref<engine::Button> confirmCreateButton, cancelCreateButton;
  // detail
  engine::Ref<engine::GameObject> mapDetailPanel;
  engine::Ref<engine::Text> mapNameText, mapModeText, authorNameText, isPublicText, levelText;
  engine::Ref<engine::RawImage> mapImage;
  engine::Ref<engine::GameObject> noMapImage;
  engine::Ref<engine::Button> loadMapButton, editMapButton, deleteMapButton, uploadMapButton, downloadMapButton,
      copyMapButton, closeDetailButton, exportMapButton, renameMapButton;
  // rename
  engine::Ref<engine::GameObject> renameMapPanel;
  engine::Ref<engine::InputField> renameMapInput;
  engine::Ref<engine::Button> confirmRenameButton, cancelRenameButton;
  // waiting: shown only while an online list or a download is under way
  engine::Ref<engine::GameObject> loadingPanel;
  // The online map browser of online/, wired by the menu scene: loads its current page and raises
  // the page through its own road (empty: no browser, the online list says so).
  std::function<void()> loadOnlineMaps;
  // The rest of the browser's side, wired with it (each empty: not offered).
  std::function<void(const MapData&)> showOnlineMapDetail;
  std::function<bool(const MapData&)> isMapDownloaded;
  std::function<bool()> isDownloading;
  // Whether a map must be bought before it downloads (priced, another author's, not yet bought).
  std::function<bool(const MapData&)> mustBuyFirst;
  // Downloads an online map; `done` runs once it is installed.
  std::function<void(const MapData&, std::function<void()> done)> downloadOnlineMap;
  // Opens the browser's upload panel for a local map.
  std::function<void(const std::string& mapName)> openUploadPanel;
  // The browser's current page and page count, and its paging controls.
  std::function<std::pair<int, int>()> onlinePage;
  engine::Ref<engine::Text> onlinePageText;
  engine::Ref<engine::Button> onlinePrevPageButton, onlineNextPageButton;
  // The voxel file sizes an upload accepts: an untouched map is refused, and so is 10 MiB or more.
  static constexpr uintmax_t kEmptyMapBytes = 102400;
  static constexpr uintmax_t kMaxUploadBytes = 10485760;
  // confirm; renameDeleteButton deletes every local map
  engine::Ref<engine::GameObject> confirmDeletePanel;
  engine::Ref<engine::Text> confirmDeleteText;
  engine::Ref<engine::Button> confirmDeleteButton, cancelDeleteButton, renameDeleteButton;

  // purchase
  engine::Ref<engine::GameObject> purchasePanel;
  engine::Ref<engine::Text> purchaseTipText;
  engine::Ref<engine::Button> purchaseConfirmButton, lookAdButton, purchaseCancelButton;
  std::optional<MapData> pendingPurchaseMap;
  // introduction: a help page opened and closed
  engine::Ref<engine::Button> introduceButton, introduceConfirmButton;
  engine::Ref<engine::GameObject> introducePlan;
  static constexpr int64_t kLevel2Coins = 1000;
  static constexpr int kLevel3Diamonds = 10;
  // The author rewards of the map server's message client, wired by the menu scene (empty: none).
  std::function<void(const std::string& authorId)> addCoinReward, addDiamondReward;
  // A map bought on the purchase panel (set by the online browser, which then downloads it).
  std::function<void(const MapData&)> mapPurchased;

  std::vector<std::string> availableMapModes{"自由模式", "团队竞技", "占领模式"};

  std::vector<MapData> allMaps;
  std::vector<MapData> onlineMaps;
  std::optional<MapData> selectedMap;
  bool isInitialized = false;
  bool isShowingOnlineMaps = false;

  engine::Event<const MapData&> OnMapSelected, OnMapCreated, OnMapDeleted, OnMapLoaded;
  // Raised by the online browser with each loaded page; the screen shows it.
  engine::Event<const std::vector<MapData>&> OnOnlineMapsLoaded;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowMapList();
  void HideMapList();
  void ShowLocalMaps();
  void ShowOnlineMaps();
  void RefreshCurrentList();
  // Reads the maps from disk again (newest first) and makes one entry per map.
  void RefreshMapList();
  void ShowIntroducePlan();
  void OnIntroduceConfirm();

  void ShowMapDetail(const std::optional<MapData>& mapData);
  void HideMapDetail();

  void ShowCreateMapPanel();
  void HideCreateMapPanel();
  void CreateNewMap();
  void CopySelectedMap();
  void ShowRenameMapPanel();
  void HideRenameMapPanel();
  void ConfirmRenameMap();
  void DeleteSelectedMap();
  void ShowDeleteAllMapsConfirm();

  // Archives: an import asks on the confirmation panel before it replaces a local map.
  void ImportMap();
  // The question an import asks before it replaces a local map: the confirmation panel with "覆盖"
  // and "取消" ("取消" tips "已取消导入" and sets *cancelled); no complete panel refuses.
  MapDataSaver::ReplaceAsker ReplaceQuestion(std::shared_ptr<bool> cancelled);
  void ExportSelectedMap();

  // Checks the selected local map for the server, then opens the browser's upload panel.
  void ShowUploadPanel();
  void DownloadSelectedMap();

  void ShowPurchasePanel(const MapData& map);
  void HidePurchasePanel();
  void OnPurchaseConfirm();

  void LoadSelectedMap();
  void ShowEditorMapPanel();
  void LoadMapDirectly(const MapData& map);
  void EditMapDirectly(const MapData& map);

  std::vector<MapData> GetAllMaps() const { return allMaps; }
  std::optional<MapData> GetMapByName(std::string_view name) const;  // ignoring case
  std::vector<MapData> GetMapsByAuthor(std::string_view authorId) const;  // ignoring case
  MapStatistics GetMapStatistics() const;
  // Developer operations: empty the bought list; a rewarded video within the daily limit; remove
  // the ad-unlock counts of every map the screen knows.
  void ClearPurchasedMap();
  void ShowUnlockMap();
  void ClearAllAdUnlockData();

  // Ad unlocks: "AdUnlock_" + name holds "yyyyMMdd|count" of the local date.
  static std::string GetAdUnlockKey(const std::string& mapName);
  static int GetTodayAdUnlockCount(const std::string& mapName);
  static void AddTodayAdUnlockCount(const std::string& mapName);
  static int AdsNeeded(int level);
  void RefreshLookAdButton();
  void OnLookAdButtonClicked();
  bool IsLocalCreatedMap(const std::optional<MapData>& mapData) const;
  static std::string GetUserID();
  static std::string GetUserName();

  // A typed name: the text without the white space around it (ideographic space included).
  static std::string TrimName(std::string_view typed);
  // "" when the name may be used, else the tip that refuses it; `empty` is the tip for no name.
  static std::string CheckNewName(const std::string& name, const char* empty);
  // The first free "<name>_copy", "<name>_copy2", "<name>_copy3", ...
  static std::string CopyName(const std::string& name);
  // The file steps of copy and rename; false (logged) leaves the maps as they were.
  static bool CopyMapFolder(const std::string& from, const std::string& to);
  static bool RenameMapFolder(const std::string& from, const std::string& to);

 private:
  void Bind(const engine::Ref<engine::Button>& button, void (MapManager::*handler)());
  void SetListButtons();
  void CreateMapListItem(const MapData& map, engine::Transform& container, bool online);
  void ShowOnlinePage(const std::vector<MapData>& page);
  void FillList(const std::vector<MapData>& maps, bool online);
  void SelectEntry(const MapData& map, bool online);
  bool IsOnlineNotDownloaded(const MapData& map) const;
  void UnlockByAds(const MapData& map);
  void AskToConfirm(const std::string& text, std::function<void()> onConfirm, std::function<void()> onCancel = {},
                    const std::string& confirmLabel = "确定");
  bool HasConfirmPanel() const;
  engine::Routine DeleteMapNextFrame(MapData map);
  void DeleteAllMaps();
  void StartMatchOn(const MapData& map, bool play);
  void RewardAuthor(const MapData& map);
  void Tip(const std::string& text);
  void ShowDetailCover(const std::string& mapName);
  bool HasSelection();
  engine::EventToken onlinePageToken_;
  // Declines the open replace question: a question that can no longer be answered (the panel
  // taken for another question, the screen gone) must not keep the import waiting.
  std::function<void()> declineOpenQuestion_;
  std::vector<engine::EventToken> entryTokens_;
};
