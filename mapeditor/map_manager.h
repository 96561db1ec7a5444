// The menu's map library screen: the list of the maps on the device, one map's detail panel, and
// creating, copying, renaming and deleting local maps, and starting a match on one to play or edit
// it. Every panel, label and button is authored with the scene and optional: an absent one is
// skipped. Tips go through the menu's tip line (translated there); every button handler plays the
// click sound first unless stated.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
  // confirm; renameDeleteButton deletes every local map
  engine::Ref<engine::GameObject> confirmDeletePanel;
  engine::Ref<engine::Text> confirmDeleteText;
  engine::Ref<engine::Button> confirmDeleteButton, cancelDeleteButton, renameDeleteButton;

  // purchase
  engine::Ref<engine::GameObject> purchasePanel;
  engine::Ref<engine::Text> purchaseTipText;
  engine::Ref<engine::Button> purchaseConfirmButton, lookAdButton, purchaseCancelButton;
  std::optional<MapData> pendingPurchaseMap;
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
  void ExportSelectedMap();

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
  // Developer operation: empties the bought list.
  void ClearPurchasedMap();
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
  void CreateMapListItem(const MapData& map, engine::Transform& container);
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
};
