/*
 * Runs the menu's map library: it lists local map folders or an online page and carries out what
 * the player does with an entry. Start wires the buttons; a click on an entry goes through
 * SelectEntry, which for a local map opens the detail panel and sets selectedMap, the state that
 * the panel's actions then work on. Online work goes through optional callbacks, each tested
 * before it is called. Actions that change the local folders read the list from disk again
 * afterwards, and answers that may come late hold a Ref to the manager and test it first.
 */
#include "mapeditor/map_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/log_lines.h"
#include "engine/core/utf8.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_list_item_ui.h"
#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "mapeditor/purchased_map_saver.h"
#include "match/aus.h"
#include "persistence/file_manager.h"
#include "match/main_menu.h"
#include "match/menu_panels.h"
#include "match/session/configuration.h"
#include "persistence/platform/ad_limit_manager.h"
#include "persistence/platform/example.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// This helper and the two after it skip a reference that is not wired, so a menu may leave out
// panels, buttons or labels.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (engine::GameObject* g = go.get()) g->SetActive(on);
}

void ShowButton(const engine::Ref<engine::Button>& b, bool shown) {
  if (engine::Button* button = b.get()) button->gameObject().SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
  if (engine::Text* label = t.get()) label->SetText(text);
}

bool IsTrimmedSpace(char32_t c) {
  // Unicode white space: the ASCII ones, NEL, NBSP, the U+2000 block, the line and paragraph
  // separators, the narrow and medium spaces and the ideographic space.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Counts as UTF-16 does: one unit for a character up to U+FFFF, two above it. Nine letters and one
// emoji such as U+1F600 make 11 units. An undecodable sequence counts as one.
size_t Utf16Units(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    const engine::Utf8Decoded d = engine::DecodeUtf8At(s, i);
    units += d.ok && d.cp > 0xFFFF ? 2 : 1;
    i += d.length;
  }
  return units;
}

// Works byte by byte, so in the default C locale only A to Z change and UTF-8 text passes through.
// The unsigned char parameter matters: tolower is undefined for the negative values that such
// bytes have where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Creation and list

void MapManager::Awake() {
  instance = this;
  isInitialized = true;
  Log::Info("地图管理器初始化完成");
  // The hook captures nothing and looks up the instance at each call, so it follows a newer
  // manager and does nothing when there is none.
  MenuMapLibrary::show = [] {
    if (MapManager* maps = instance) maps->ShowMapList();
  };
}

void MapManager::Start() {
  Bind(createNewMapButton, &MapManager::ShowCreateMapPanel);
  Bind(closeButton, &MapManager::HideMapList);
  Bind(confirmCreateButton, &MapManager::CreateNewMap);
  Bind(cancelCreateButton, &MapManager::HideCreateMapPanel);
  Bind(loadMapButton, &MapManager::LoadSelectedMap);
  Bind(editMapButton, &MapManager::ShowEditorMapPanel);
  Bind(deleteMapButton, &MapManager::DeleteSelectedMap);
  Bind(closeDetailButton, &MapManager::HideMapDetail);
  Bind(localMapsButton, &MapManager::ShowLocalMaps);
  Bind(onlineMapsButton, &MapManager::ShowOnlineMaps);
  Bind(refreshButton, &MapManager::RefreshCurrentList);
  Bind(copyMapButton, &MapManager::CopySelectedMap);
  Bind(renameMapButton, &MapManager::ShowRenameMapPanel);
  Bind(confirmRenameButton, &MapManager::ConfirmRenameMap);
  Bind(cancelRenameButton, &MapManager::HideRenameMapPanel);
  Bind(renameDeleteButton, &MapManager::ShowDeleteAllMapsConfirm);
  Bind(importMapButton, &MapManager::ImportMap);
  Bind(purchaseConfirmButton, &MapManager::OnPurchaseConfirm);
  Bind(purchaseCancelButton, &MapManager::HidePurchasePanel);
  Bind(exportMapButton, &MapManager::ExportSelectedMap);
  Bind(uploadMapButton, &MapManager::ShowUploadPanel);
  Bind(downloadMapButton, &MapManager::DownloadSelectedMap);
  Bind(lookAdButton, &MapManager::OnLookAdButtonClicked);
  Bind(introduceButton, &MapManager::ShowIntroducePlan);
  Bind(introduceConfirmButton, &MapManager::OnIntroduceConfirm);
  if (engine::Dropdown* modes = mapModeDropdown.get()) {
    // The options are filled from availableMapModes in order, because CreateNewMap uses the
    // dropdown's index to look the mode up in that same list.
    modes->ClearOptions();
    modes->AddOptions(availableMapModes);
  }
  SetActive(createMapPanel, false);
  SetActive(mapDetailPanel, false);
  RefreshMapList();
  Log::Info("成功加载 " + std::to_string(allMaps.size()) + " 个地图");
  // The callback has to be set before Start runs; set later, requests would go out but their pages
  // would not be listed here.
  if (loadOnlineMaps)
    onlinePageToken_ = OnOnlineMapsLoaded.Subscribe([this](const std::vector<MapData>& page) { ShowOnlinePage(page); });
  ShowButton(renameDeleteButton, false);
}

void MapManager::OnDestroy() {
  // An import may still be waiting for its overwrite answer and gets a no here. The exchange
  // empties the member before the call, so the question cannot be declined twice.
  if (auto decline = std::exchange(declineOpenQuestion_, nullptr)) decline();
  engine::ReleaseSingleton(this, instance);
  // The hook goes only when no manager is registered any more; a newer one that has taken over
  // keeps it.
  if (!instance) MenuMapLibrary::show = nullptr;
}

void MapManager::Bind(const engine::Ref<engine::Button>& button, void (MapManager::*handler)()) {
  if (engine::Button* b = button.get()) b->onClick.AddListener(*this, [this, handler] { (this->*handler)(); });
}

void MapManager::Tip(const std::string& text) {
  if (main* menu = main::Instance) menu->Tip(text);
}

void MapManager::ShowMapList() {
  aus::Click();
  SetActive(mapListPanel, true);
  ShowLocalMaps();
}

void MapManager::HideMapList() {
  aus::Click();
  SetActive(mapListPanel, false);
}

void MapManager::ShowLocalMaps() {
  aus::Click();
  isShowingOnlineMaps = false;
  RefreshMapList();
  SetListButtons();
}

// The waiting panel never stays up without a request under way.
void MapManager::ShowOnlineMaps() {
  aus::Click();
  isShowingOnlineMaps = true;
  if (loadOnlineMaps) {
    // The panel goes up before the request: a loader that answers at once calls ShowOnlinePage,
    // which hides the panel, and the reverse order would leave it standing.
    SetActive(loadingPanel, true);
    loadOnlineMaps();
  } else {
    Log::Warning("在线地图管理器未设置");
    SetActive(loadingPanel, false);
    Tip("在线地图功能未初始化");
  }
  SetListButtons();
}

// The button of the list on show is disabled, so only the other one can be pressed. Creating maps
// and deleting all of them are offered for the local list only.
void MapManager::SetListButtons() {
  if (engine::Button* b = localMapsButton.get()) b->SetInteractable(isShowingOnlineMaps);
  if (engine::Button* b = onlineMapsButton.get()) b->SetInteractable(!isShowingOnlineMaps);
  ShowButton(createNewMapButton, !isShowingOnlineMaps);
  ShowButton(renameDeleteButton, !isShowingOnlineMaps);
}

void MapManager::RefreshCurrentList() {
  aus::Click();
  if (isShowingOnlineMaps) ShowOnlineMaps();
  else ShowLocalMaps();
}

void MapManager::RefreshMapList() {
  allMaps = MapDataSaver::GetAllMaps();
  FillList(allMaps, false);
}

void MapManager::FillList(const std::vector<MapData>& maps, bool online) {
  engine::GameObject* content = mapListContent.get();
  if (!content) return;
  // The subscriptions are given up before the entries whose click events they belong to are
  // destroyed.
  entryTokens_.clear();
  for (engine::Transform* child : content->transform().children()) engine::Destroy(child->gameObject());
  for (const MapData& map : maps) CreateMapListItem(map, content->transform(), online);
}

void MapManager::ShowOnlinePage(const std::vector<MapData>& page) {
  onlineMaps = page;
  FillList(onlineMaps, true);
  if (onlinePage) {
    const auto [current, total] = onlinePage();
    SetText(onlinePageText, engine::Format("{0}/{1}", current, total));
    // On page 1 of 3 only the next button works, on page 3 only the previous one, and with a
    // single page neither does.
    if (engine::Button* b = onlinePrevPageButton.get()) b->SetInteractable(current > 1);
    if (engine::Button* b = onlineNextPageButton.get()) b->SetInteractable(current < total);
  }
  SetActive(loadingPanel, false);
}

void MapManager::ShowIntroducePlan() {
  aus::Click();
  SetActive(introducePlan, true);
}

void MapManager::OnIntroduceConfirm() {
  aus::Click();
  SetActive(introducePlan, false);
}

// Without an entry component the labels are filled by their names, the first match winning.
void MapManager::CreateMapListItem(const MapData& map, engine::Transform& container, bool online) {
  if (!mapItemPrefab) return;
  engine::GameObject& entry = mapItemPrefab(container);
  if (auto* item = entry.GetComponent<MapListItemUI>()) {
    item->SetMapData(map, online, GetUserID());
    // The flag is captured per entry, so a click is handled by the list the entry was made for,
    // whatever isShowingOnlineMaps says by then.
    entryTokens_.push_back(item->OnMapClicked.Subscribe([this, online](const MapData& m) {
      Log::Info("地图被选中: " + m.mapName);
      SelectEntry(m, online);
    }));
    return;
  }
  for (engine::Text* label : entry.GetComponentsInChildren<engine::Text>(true)) {
    const std::string& name = label->gameObject().name();
    auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    if (has("Name")) label->SetText(map.mapName);
    else if (has("Mode")) label->SetText(map.mapMode);
    else if (has("Author")) label->SetText(map.authorName);
    else if (has("FileSize") || has("Size")) label->SetText(map.fileSize);
    else if (has("CreateTime") || has("Time")) label->SetText(map.createTime);
  }
  if (auto* button = entry.GetComponent<engine::Button>()) {
    // Captures a copy of the map, since the list it came from may be replaced while the entry
    // still exists.
    button->onClick.AddListener(*this, [this, map, online] { SelectEntry(map, online); });
  }
}

// The event is raised for both kinds of entry, after the detail view has been asked for.
void MapManager::SelectEntry(const MapData& map, bool online) {
  if (!online) ShowMapDetail(map);
  else if (showOnlineMapDetail) showOnlineMapDetail(map);
  OnMapSelected(map);
}

// Detail panel

void MapManager::ShowMapDetail(const std::optional<MapData>& mapData) {
  aus::Click();
  // The selection is stored before the panel is tested, so the actions have a map even in a menu
  // without a detail panel. An empty argument clears the selection and leaves the panel as it is.
  selectedMap = mapData;
  if (!mapData || !mapDetailPanel) return;
  SetActive(mapDetailPanel, true);
  SetText(mapNameText, mapData->mapName);
  SetText(mapModeText, mapData->mapMode);
  SetText(authorNameText, mapData->authorName);
  SetText(isPublicText, mapData->isPublic ? "是" : "否");
  SetText(levelText, std::to_string(mapData->level));
  const bool local = !isShowingOnlineMaps;
  const bool own = mapData->authorId == GetUserID();
  ShowButton(uploadMapButton, false);
  ShowButton(downloadMapButton, !local);
  if (engine::Button* download = downloadMapButton.get(); download && !local) {
    const bool busy = isDownloading && isDownloading();
    const bool downloaded = isMapDownloaded && isMapDownloaded(*mapData);
    const std::string localSize = MapDataSaver::GetMapFileSize(mapData->mapName);
    // Sizes are compared as display text. With "1.2 MB" both listed and on disk the button is off;
    // once the listing says "1.3 MB" the map can be downloaded again.
    const bool same = downloaded && !localSize.empty() && localSize == mapData->fileSize;
    download->SetInteractable(!busy && !same);
  }
  ShowButton(editMapButton, local && own);
  for (const auto* b : {&loadMapButton, &deleteMapButton, &exportMapButton}) ShowButton(*b, local);
  ShowButton(closeDetailButton, true);
  ShowButton(renameMapButton, local && own);
  ShowButton(copyMapButton, local && own);
  ShowDetailCover(mapData->mapName);
}

// Unlike the rows, which read on a worker, this reads and decodes on the calling thread, so the
// picture is there when the panel opens. It is scaled to a square of kDetailCoverSide whatever its
// proportions.
void MapManager::ShowDetailCover(const std::string& mapName) {
  engine::RawImage* image = mapImage.get();
  if (image) image->texture.reset();  // the previous map's picture
  std::shared_ptr<engine::Texture2D> cover;
  auto path = MapDataSaver::GetLocalCoverPath(mapName);
  if (path && engine::Files::IsPlainFile(*path)) {
    auto decoded = ReadCoverPicture(*path);
    if (decoded) cover = (*decoded)->Scaled(kDetailCoverSide, kDetailCoverSide);  // keeps the clamped, bilinear sampling
    else Log::Warning("加载地图封面失败: " + decoded.error());
  }
  if (image) {
    image->texture = cover;
    image->gameObject().SetActive(cover != nullptr);
  }
  SetActive(noMapImage, cover == nullptr);
}

void MapManager::HideMapDetail() {
  aus::Click();
  SetActive(mapDetailPanel, false);
  selectedMap.reset();
}

// Shows the tip itself, so a caller only has to return on false.
bool MapManager::HasSelection() {
  if (selectedMap) return true;
  Tip("请先选择一个地图");
  return false;
}

// Names

std::string MapManager::TrimName(std::string_view typed) {
  // For two spaces, "a b" and two more spaces, begin stops at 2 and lastEnd at 5, which leaves "a
  // b" with its inner space. Blank input moves begin to the end and gives an empty string. Bytes
  // that do not decode count as text and are kept.
  size_t begin = 0, end = typed.size();
  while (begin < end) {
    const engine::Utf8Decoded d = engine::DecodeUtf8At(typed, begin);
    if (!d.ok || !IsTrimmedSpace(d.cp)) break;
    begin += d.length;
  }
  // Trailing space: walk forward, remembering where the last non-space ended.
  size_t lastEnd = begin;
  for (size_t i = begin; i < end;) {
    const engine::Utf8Decoded d = engine::DecodeUtf8At(typed, i);
    i += d.length;
    if (!d.ok || !IsTrimmedSpace(d.cp)) lastEnd = i;
  }
  return std::string(typed.substr(begin, lastEnd - begin));
}

// Returns the tip to show, or an empty string when the name is accepted. The first rule broken
// decides the text, and the caller supplies the one for an empty name.
std::string MapManager::CheckNewName(const std::string& name, const char* empty) {
  if (name.empty()) return empty;
  if (MapDataSaver::MapExists(name)) return "地图名称 '" + name + "' 已存在，请使用其他名称";
  if (Utf16Units(name) > kMaxNameUnits) return "地图名称长度不能超过10个字符";
  if (!MapDataSaver::IsSafeMapName(name)) return "地图名称包含非法字符";
  return "";
}

std::string MapManager::CopyName(const std::string& name) {
  // A folder without a record is no map, but it is not taken over either.
  auto taken = [](const std::string& n) { return engine::Files::Exists(*MapDataSaver::GetMapFolder(n)); };
  // Tries "abc_copy", then "abc_copy2", "abc_copy3" and so on. The name check has to come first in
  // the loop condition, because taken dereferences the folder path without testing it; a candidate
  // that fails the check ends the search and is returned as it stands.
  std::string candidate = name + "_copy";
  for (int n = 2; MapDataSaver::IsSafeMapName(candidate) && taken(candidate); ++n)
    candidate = name + "_copy" + std::to_string(n);
  return candidate;
}

std::string MapManager::GetUserID() { return engine::Prefs::GetString(kUserIdKey); }
std::string MapManager::GetUserName() { return engine::Prefs::GetString(kUserNameKey); }

// Ignores the case of ASCII letters and returns a copy of the first match in the list as last read
// from disk.
std::optional<MapData> MapManager::GetMapByName(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (const MapData& m : allMaps)
    if (Lower(m.mapName) == wanted) return m;
  return std::nullopt;
}

std::vector<MapData> MapManager::GetMapsByAuthor(std::string_view authorId) const {
  const std::string wanted = Lower(authorId);
  std::vector<MapData> out;
  for (const MapData& m : allMaps)
    if (Lower(m.authorId) == wanted) out.push_back(m);
  return out;
}

MapStatistics MapManager::GetMapStatistics() const {
  MapStatistics stats;
  for (const MapData& m : allMaps) {
    ++stats.totalMaps;
    // The conditional yields the counter itself, not its value, so the increment lands in one of
    // the two, and together they add up to totalMaps.
    ++(m.isPublic ? stats.publicMaps : stats.privateMaps);
    ++stats.mapsByMode[m.mapMode];
  }
  return stats;
}

void MapManager::ClearPurchasedMap() {
  PurchasedMapSaver::ClearAllPurchasedMaps();
  Tip("已清空购买记录");
}

bool MapManager::IsLocalCreatedMap(const std::optional<MapData>& mapData) const {
  return mapData && mapData->authorId == GetUserID();
}

// Create

void MapManager::ShowCreateMapPanel() {
  aus::Click();
  SetActive(createMapPanel, true);
  if (engine::InputField* input = mapNameInput.get()) input->SetTextWithoutNotify("");
}

void MapManager::HideCreateMapPanel() {
  aus::Click();
  SetActive(createMapPanel, false);
}

void MapManager::CreateNewMap() {
  aus::Click();
  const engine::InputField* input = mapNameInput.get();
  // Without an input field the name is empty, and CheckNewName answers with the prompt to enter
  // one.
  const std::string name = input ? TrimName(input->text()) : std::string();
  if (std::string refused = CheckNewName(name, "请输入地图名称"); !refused.empty()) return Tip(refused);
  MapData map;
  map.mapName = name;
  map.mapMode = kDefaultMode;
  if (const engine::Dropdown* modes = mapModeDropdown.get()) {
    const int chosen = modes->value();
    // A dropdown without a valid choice leaves the default mode in place instead of indexing
    // outside the list.
    if (chosen >= 0 && chosen < static_cast<int>(availableMapModes.size())) map.mapMode = availableMapModes[chosen];
  }
  map.authorId = GetUserID();
  map.authorName = GetUserName();
  // The clock is read once, so the text and the tick count describe the same moment.
  const engine::LocalDateTime now = engine::WallClock::NowLocal();
  map.createTime = engine::WallClock::Format(now);
  map.createTimestamp = engine::WallClock::Ticks(now);
  map.level = 1;
  if (!MapDataSaver::SaveMapData(map)) {
    Log::Error("保存地图数据失败: " + name);
    // The panel stays open on failure, so the typed name is still there for another try.
    return Tip("地图创建失败");
  }
  SetActive(createMapPanel, false);
  RefreshMapList();
  OnMapCreated(map);
  Tip("地图 '" + name + "' 创建成功");
}

// Copy: assembled in the staging folder and installed under the new name only when whole.

bool MapManager::CopyMapFolder(const std::string& from, const std::string& to) {
  auto source = MapDataSaver::GetMapFolder(from);
  // The record is loaded before anything is staged, so an unreadable source leaves nothing behind.
  // It is also the one rewritten below with the new name.
  auto record = MapDataSaver::LoadMapData(from);
  if (!source || !record) {
    Log::Error("复制地图失败: 无法读取地图 " + from);
    return false;
  }
  engine::LogLines quiet(engine::LogLines::Mode::Kept);  // the folder is copied without its lines
  bool ok = MapDataSaver::StageMapFolder(*source, to, quiet);
  const fs::path staged = MapDataSaver::StagedMapFolder(to);
  record->mapName = to;
  ok = ok && MapDataSaver::WriteMapDataFile(staged / MapDataSaver::kMapDataFileName, *record);
  // The voxel file carries the map's name, so the staged copy still has the old one: for a copy of
  // "abc", the file named "abc" becomes "abc_copy". A map without a voxel file is copied without
  // this step.
  const fs::path oldVoxels = staged / (from + MapDataSaver::kMapFileExtension);
  if (ok && engine::Files::Exists(oldVoxels)) {
    engine::Status moved = engine::Files::Move(oldVoxels, staged / (to + MapDataSaver::kMapFileExtension));
    if (!moved) Log::Error("复制地图失败: " + moved.error);
    ok = moved.ok;
  }
  ok = ok && MapDataSaver::MoveStagedMapFolder(to);
  // Whichever step failed, only the staging folder has to go; the source was only read from.
  if (!ok) (void)engine::Files::DeleteDirectory(staged);
  return ok;
}

void MapManager::CopySelectedMap() {
  aus::Click();
  if (!HasSelection()) return;
  // The name is worked out before copying and kept, since the tip needs it and the selection is
  // cleared further down.
  const std::string copy = CopyName(selectedMap->mapName);
  if (!CopyMapFolder(selectedMap->mapName, copy)) {
    Log::Error("复制地图失败: " + selectedMap->mapName);
    return Tip("复制地图失败");
  }
  Tip("地图已复制: " + copy);
  SetActive(mapDetailPanel, false);
  selectedMap.reset();
  RefreshMapList();
}

// Rename: the folder, then the record, then the voxel file; a failed step undoes the earlier ones.

bool MapManager::RenameMapFolder(const std::string& from, const std::string& to) {
  auto oldFolder = MapDataSaver::GetMapFolder(from);
  auto newFolder = MapDataSaver::GetMapFolder(to);
  if (!oldFolder || !newFolder) return false;
  auto fail = [](const std::string& why) {
    Log::Error("重命名地图失败: " + why);
    return false;
  };
  // The folder moves first, so every later path lies under the new name. The caller has already
  // refused a name that belongs to an existing map.
  if (engine::Status moved = engine::Files::Move(*oldFolder, *newFolder); !moved) return fail(moved.error);
  auto moveBack = [&] { (void)engine::Files::Move(*newFolder, *oldFolder); };
  const fs::path recordFile = *newFolder / MapDataSaver::kMapDataFileName;
  auto record = MapDataSaver::ReadMapDataFile(recordFile, to);
  if (!record) {
    moveBack();
    return fail("无法读取地图数据");
  }
  // Kept unchanged for the undo below, as the record itself is about to take the new name.
  const MapData original = *record;
  record->mapName = to;
  if (!MapDataSaver::WriteMapDataFile(recordFile, *record)) {
    moveBack();
    return fail("无法保存地图数据");
  }
  const fs::path oldVoxels = *newFolder / (from + MapDataSaver::kMapFileExtension);
  if (engine::Files::Exists(oldVoxels)) {
    engine::Status moved = engine::Files::Move(oldVoxels, *newFolder / (to + MapDataSaver::kMapFileExtension));
    // The undo runs backwards: the old record is written first, while recordFile still points into
    // the new folder, and then the folder moves back.
    if (!moved) {
      (void)MapDataSaver::WriteMapDataFile(recordFile, original);
      moveBack();
      return fail(moved.error);
    }
  }
  return true;
}

void MapManager::ShowRenameMapPanel() {
  aus::Click();
  if (!HasSelection()) return;
  SetActive(renameMapPanel, true);
  if (engine::InputField* input = renameMapInput.get()) input->SetTextWithoutNotify(selectedMap->mapName);
}

void MapManager::HideRenameMapPanel() {
  aus::Click();
  SetActive(renameMapPanel, false);
}

void MapManager::ConfirmRenameMap() {
  aus::Click();
  if (!HasSelection()) return;
  const engine::InputField* input = renameMapInput.get();
  const std::string name = input ? TrimName(input->text()) : std::string();
  // Has to come before CheckNewName, which would find the map's own folder and report the
  // unchanged name as already in use.
  if (!name.empty() && name == selectedMap->mapName) {
    Tip("名称未修改");
    SetActive(renameMapPanel, false);
    return;
  }
  if (std::string refused = CheckNewName(name, "请输入新地图名称"); !refused.empty()) return Tip(refused);
  if (!RenameMapFolder(selectedMap->mapName, name)) return Tip("重命名地图失败");
  Tip("地图名称已修改为: " + name);
  SetActive(mapDetailPanel, false);
  selectedMap.reset();
  RefreshMapList();
  SetActive(renameMapPanel, false);
}

// Delete

bool MapManager::HasConfirmPanel() const {
  // AskToConfirm dereferences both buttons without a test, so callers must have a true answer from
  // here first.
  return confirmDeletePanel && confirmDeleteText && confirmDeleteButton && cancelDeleteButton;
}

void MapManager::AskToConfirm(const std::string& text, std::function<void()> onConfirm, std::function<void()> onCancel,
                              const std::string& confirmLabel) {
  // Deleting one map, deleting all and overwriting on import share this panel. An import question
  // still open is answered with no before its buttons are taken over, or its import would never
  // get an answer.
  if (auto decline = std::exchange(declineOpenQuestion_, nullptr)) decline();
  SetText(confirmDeleteText, text);
  SetActive(confirmDeletePanel, true);
  engine::Button& confirm = *confirmDeleteButton;
  engine::Button& cancel = *cancelDeleteButton;
  if (auto* label = confirm.GetComponentInChildren<engine::Text>()) label->SetText(confirmLabel);
  // The previous question's listeners must go; otherwise one press would also run the action asked
  // about before.
  confirm.onClick.RemoveAllListeners();
  cancel.onClick.RemoveAllListeners();
  confirm.onClick.AddListener(*this, [this, onConfirm] {
    aus::Click();
    // The panel closes before the action runs, so an action that asks a new question does not have
    // it hidden at once.
    SetActive(confirmDeletePanel, false);
    onConfirm();
  });
  cancel.onClick.AddListener(*this, [this, onCancel] {
    aus::Click();
    SetActive(confirmDeletePanel, false);
    if (onCancel) onCancel();
  });
}

void MapManager::DeleteSelectedMap() {
  aus::Click();
  if (!HasSelection()) return;
  // A copy, so the map named in the question is the one deleted even if the selection changes
  // while the panel is open.
  const MapData map = *selectedMap;
  // Without a panel to ask on, the deletion goes ahead unconfirmed.
  if (!HasConfirmPanel()) {
    StartRoutine(DeleteMapNextFrame(map));
    return;
  }
  AskToConfirm("确定要删除地图 '" + map.mapName + "' 吗？此操作不可恢复。",
               [this, map] { StartRoutine(DeleteMapNextFrame(map)); });
}

engine::Routine MapManager::DeleteMapNextFrame(MapData map) {
  // Waits a frame, so the deletion does not run inside the click that asked for it. The map is a
  // by-value parameter because the routine outlives the caller's variable.
  co_await engine::NextFrame();
  aus::Click();
  if (!MapDataSaver::DeleteMap(map.mapName)) {
    Log::Error("删除地图失败: " + map.mapName);
    co_return;
  }
  (void)MapDataSaver::DeleteMapCover(map.mapName);
  // Taken out of the list before the event, so a listener that looks the map up no longer finds
  // it; the refresh then reads the folders again.
  std::erase_if(allMaps, [&map](const MapData& m) { return m.mapName == map.mapName; });
  OnMapDeleted(map);
  RefreshMapList();
  HideMapDetail();
  Tip("地图 '" + map.mapName + "' 删除成功");
}

void MapManager::ShowDeleteAllMapsConfirm() {
  aus::Click();
  if (!HasConfirmPanel()) return;
  AskToConfirm("确定要删除所有本地地图吗？此操作不可恢复！", [this] { DeleteAllMaps(); });
}

void MapManager::DeleteAllMaps() {
  auto folders = engine::Files::ListDirectories(MapDataSaver::MapsPath());
  std::string failure = folders ? "" : folders.error();
  if (folders) {
    // One folder that cannot be deleted does not stop the others. Only the first error is kept for
    // the tip, and the list is refreshed in either case because some maps may be gone.
    for (const std::string& name : *folders) {
      engine::Status gone = engine::Files::DeleteDirectory(MapDataSaver::MapsPath() / name);
      if (!gone && failure.empty()) failure = gone.error;
    }
  }
  RefreshMapList();
  // A maps folder that does not exist makes the listing fail, but then there is nothing to delete,
  // so this counts as success.
  if (!failure.empty() && engine::Files::Exists(MapDataSaver::MapsPath())) {
    Log::Error("删除所有本地地图失败: " + failure);
    return Tip("删除失败：" + failure);
  }
  Tip("所有本地地图已删除");
}

// Archives

void MapManager::ImportMap() {
  aus::Click();
  if (!FileManager::Instance) {
    Log::Error("FileManager实例不存在");
    return Tip("文件管理器未初始化！");
  }
  Tip("请选择要导入的地图zip文件...");
  engine::Ref<MapManager> self = *this;  // the answer may come after the menu is gone
  // The import answers with no name both when it fails and when the player declines. This flag,
  // shared with the question, tells them apart, so a declined import is not also reported as
  // failed.
  auto cancelled = std::make_shared<bool>(false);
  MapDataSaver::ImportMap(
      [self, cancelled](std::optional<std::string> name) {
        if (!self) return;
        if (!name) {
          if (!*cancelled) self->Tip("地图导入失败！");
          return;
        }
        self->Tip("地图导入成功: " + *name);
        // The refresh comes first because GetMapByName searches allMaps, which does not hold the
        // new map until then.
        self->RefreshMapList();
        if (auto map = self->GetMapByName(*name)) self->OnMapCreated(*map);
      },
      ReplaceQuestion(cancelled));
}

MapDataSaver::ReplaceAsker MapManager::ReplaceQuestion(std::shared_ptr<bool> cancelled) {
  engine::Ref<MapManager> self = *this;
  return [self, cancelled](const std::string& name, std::function<void(bool)> answer) {
    // With nobody to ask, the answer is no and the existing map stays. The flag is not set, so the
    // import then reports a failure, not a cancellation.
    if (!self || !self->HasConfirmPanel()) return answer(false);
    self->AskToConfirm(
        "地图 '" + name + "' 已存在，是否覆盖？此操作不可恢复。",
        [self, answer] {
          // Cleared before answering, so a later question or OnDestroy cannot answer this one a
          // second time.
          if (self) self->declineOpenQuestion_ = nullptr;
          answer(true);
        },
        [self, cancelled, answer] {
          *cancelled = true;
          if (self) {
            self->declineOpenQuestion_ = nullptr;
            self->Tip("已取消导入");
          }
          answer(false);
        },
        "覆盖");
    // Set only after AskToConfirm, which runs and empties this member on entry; set earlier, the
    // new question would decline itself.
    self->declineOpenQuestion_ = [cancelled, answer] {
      *cancelled = true;
      answer(false);
    };
  };
}

void MapManager::ExportSelectedMap() {
  aus::Click();
  if (!selectedMap) return Tip("请先选择一个地图！");
  if (!FileManager::Instance) {
    Log::Error("FileManager实例不存在");
    return Tip("文件管理器未初始化！");
  }
  // The name is copied because the selection may have changed or gone by the time the export
  // answers.
  const std::string name = selectedMap->mapName;
  Tip("正在导出地图: " + name + "...");
  engine::Ref<MapManager> self = *this;
  MapDataSaver::ExportMap(name, [self, name](bool ok) {
    if (self) self->Tip((ok ? "地图导出成功: " : "地图导出失败: ") + name);
  });
}

// Purchase

void MapManager::ShowPurchasePanel(const MapData& map) {
  // The map to buy is kept apart from selectedMap, so closing the detail panel does not affect an
  // open purchase.
  pendingPurchaseMap = map;
  SetActive(purchasePanel, true);
  SetText(purchaseTipText, map.level == 2   ? "该地图为等级2地图，需要消耗1000金币购买后才能下载。是否购买？"
                           : map.level == 3 ? "该地图为等级3地图，需要消耗10钻石购买后才能下载。是否购买？"
                                            : "该地图无需购买，可直接下载。");
  RefreshLookAdButton();
}

void MapManager::HidePurchasePanel() {
  SetActive(purchasePanel, false);
  // With no pending map, a further press on the confirm button does nothing.
  pendingPurchaseMap.reset();
}

// The map is recorded before anything is spent, so a failed write costs the player nothing; a
// refused spend takes the record back.
void MapManager::OnPurchaseConfirm() {
  if (!pendingPurchaseMap) return;
  // A copy is needed because HidePurchasePanel clears the pending map before the author's reward
  // and the callback use it.
  const MapData map = *pendingPurchaseMap;
  auto fail = [this](const std::string& tip) {
    if (aus* a = aus::instance) a->PlayFailSound();
    Tip(tip);
  };
  CoinManager* coins = CoinManager::Instance;
  DiamondManager* diamonds = DiamondManager::Instance;
  // A missing wallet is refused like a low balance, which is why the spending below may use the
  // pointers without testing them again.
  if (map.level == 3 && (!diamonds || diamonds->GetCurrentDiamonds() < kLevel3Diamonds))
    return fail("钻石不足，无法购买该地图");
  if (map.level == 2 && (!coins || coins->GetCurrentCoins() < kLevel2Coins)) return fail("金币不足，无法购买该地图");
  // Remembers whether the map was already recorded, so a refused spend removes only the record
  // that this attempt added.
  const bool hadRecord = PurchasedMapSaver::IsMapPurchased(map.mapName, map.authorId);
  if (!PurchasedMapSaver::AddPurchasedMap(map.mapName, map.authorId)) return fail("购买失败，请稍后再试");
  // Levels other than 2 and 3 cost nothing and count as paid.
  const bool spent = map.level == 3   ? diamonds->SpendDiamonds(kLevel3Diamonds)
                     : map.level == 2 ? coins->SpendCoins(kLevel2Coins)
                                      : true;
  if (!spent) {
    if (!hadRecord) (void)PurchasedMapSaver::RemovePurchasedMap(map.mapName, map.authorId);
    return fail("购买失败，请稍后再试");
  }
  if (aus* a = aus::instance) a->PlayBuySound();
  Tip("购买成功,您可以下载地图了");
  HidePurchasePanel();
  RewardAuthor(map);
  if (mapPurchased) mapPurchased(map);
}

// Upload and download

void MapManager::ShowUploadPanel() {
  aus::Click();
  if (!openUploadPanel || !selectedMap) return;
  const std::string& name = selectedMap->mapName;
  const auto voxels = MapDataSaver::GetMapFilePath(name);
  // A missing voxel file becomes a failed result, so it gets the same tip as a file whose size
  // cannot be read.
  const auto size = voxels && engine::Files::IsPlainFile(*voxels) ? engine::Files::FileSize(*voxels)
                                                                  : engine::Result<uintmax_t>::Fail("无地图文件");
  if (!size) return Tip("地图为空，无法上传");
  if (*size == kEmptyMapBytes) return Tip("你的地图太空旷了,在丰富一下吧");
  // The limit itself is already too large: a file of exactly kMaxUploadBytes is refused.
  if (*size >= kMaxUploadBytes) return Tip("地图文件大小超过限制无法上传（必须低于10MB）");
  const auto cover = MapDataSaver::GetLocalCoverPath(name);
  if (!cover || !engine::Files::IsPlainFile(*cover)) return Tip("地图没有封面，无法上传。请先为地图设置封面。");
  openUploadPanel(name);
}

// The waiting panel never stays up without a request under way.
void MapManager::DownloadSelectedMap() {
  aus::Click();
  if (!HasSelection()) return;
  if (!loadOnlineMaps || !downloadOnlineMap) {
    Log::Warning("在线地图管理器未设置");
    SetActive(loadingPanel, false);
    return Tip("在线地图功能未初始化");
  }
  const MapData map = *selectedMap;
  // The purchase test comes before the waiting panel goes up, so a map that must be bought first
  // starts no download.
  if (mustBuyFirst && mustBuyFirst(map)) {
    SetActive(loadingPanel, false);
    return ShowPurchasePanel(map);
  }
  SetActive(loadingPanel, true);
  Tip("正在下载地图 '" + map.mapName + "'...");
  engine::Ref<MapManager> self = *this;
  // The callback carries no result, so the panels close in the same way however the download
  // ended.
  downloadOnlineMap(map, [self] {
    if (!self) return;
    SetActive(self->mapDetailPanel, false);
    self->selectedMap.reset();
    SetActive(self->loadingPanel, false);
  });
}

void MapManager::RewardAuthor(const MapData& map) {
  // Only levels 2 and 3 reward their author, in the currency the map is priced in. An unset
  // callback skips the reward.
  if (map.level == 3 && addDiamondReward) addDiamondReward(map.authorId);
  else if (map.level == 2 && addCoinReward) addCoinReward(map.authorId);
}

// Play and edit

bool MapManager::IsOnlineNotDownloaded(const MapData& map) const {
  // False for the local list and when no online loader is set. For an online map, an unset
  // isMapDownloaded counts as not downloaded.
  return isShowingOnlineMaps && loadOnlineMaps && !(isMapDownloaded && isMapDownloaded(map));
}

void MapManager::LoadSelectedMap() {
  aus::Click();
  if (!HasSelection()) return;
  if (IsOnlineNotDownloaded(*selectedMap)) return Tip("请先下载地图文件");
  LoadMapDirectly(*selectedMap);
}

void MapManager::LoadMapDirectly(const MapData& map) {
  StartMatchOn(map, true);
  OnMapLoaded(map);
}

void MapManager::ShowEditorMapPanel() {
  aus::Click();
  if (!HasSelection()) return;
  if (IsOnlineNotDownloaded(*selectedMap)) return Tip("请先下载地图文件");
  StartMatchOn(*selectedMap, false);
}

void MapManager::EditMapDirectly(const MapData& map) {
  StartMatchOn(map, false);
  OnMapLoaded(map);
}

// The menu's difficulty selection then loads the built-map scene with the map.
void MapManager::StartMatchOn(const MapData& map, bool play) {
  // The map and the mode are stored before the menu opens its difficulty selection, so they are in
  // place whenever the scene is loaded.
  if (configuration* c = configuration::instance) {
    c->mapData = map;
    c->isPlayer = play;
  }
  if (main* menu = main::Instance) menu->ShowDifficultySelection(main::kBuiltMapScene);
}

// Ad unlocks

std::string MapManager::GetAdUnlockKey(const std::string& mapName) { return "AdUnlock_" + mapName; }

namespace {

// The padding keeps the text at one width: 6 May 2024 gives "20240506".
std::string TodayDigits() {
  const engine::LocalDateTime now = engine::WallClock::NowLocal();
  return engine::Format("{0}{1:00}{2:00}", now.year, now.month, now.day);
}

}  // namespace

// An entry reads like "20240506|1": the day, a bar, the count. One from another day counts as 0,
// which starts the count afresh each day without deleting anything, and so does a malformed entry.
int MapManager::GetTodayAdUnlockCount(const std::string& mapName) {
  const std::string entry = engine::Prefs::GetString(GetAdUnlockKey(mapName), "0|0");
  const size_t bar = entry.find('|');
  if (bar == std::string::npos || entry.find('|', bar + 1) != std::string::npos) return 0;
  if (entry.substr(0, bar) != TodayDigits()) return 0;
  const std::string digits = entry.substr(bar + 1);
  // Nine digits at most keep the value under the int limit (999999999 against 2147483647), and the
  // digit test rules out empty text and signs, so stoi cannot throw.
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
        return std::isdigit(c);
      }))
    return 0;
  return std::stoi(digits);
}

void MapManager::AddTodayAdUnlockCount(const std::string& mapName) {
  // Builds on today's count only, so an entry left from an earlier day is overwritten with 1.
  const int count = GetTodayAdUnlockCount(mapName) + 1;
  (void)engine::Prefs::SetString(GetAdUnlockKey(mapName), TodayDigits() + "|" + std::to_string(count));
  (void)engine::Prefs::Save();
}

int MapManager::AdsNeeded(int level) { return level == 3 ? 2 : level == 2 ? 1 : 0; }

void MapManager::RefreshLookAdButton() {
  engine::Button* button = lookAdButton.get();
  if (!button || !pendingPurchaseMap) return;
  const int level = pendingPurchaseMap->level;
  // For other levels the button is hidden, and as they need 0 videos, the test below disables it
  // too.
  button->gameObject().SetActive(level == 2 || level == 3);
  const int count = GetTodayAdUnlockCount(pendingPurchaseMap->mapName);
  const int needed = AdsNeeded(level);
  if (auto* label = button->GetComponentInChildren<engine::Text>())
    label->SetText(engine::Format("看广告解锁（{0}/{1}）", count, needed));
  button->SetInteractable(count < needed && AdLimitManager::CanWatchAdToday());
}

// The reward works on the map the video was asked for, whatever the panel shows by then.
void MapManager::OnLookAdButtonClicked() {
  if (!pendingPurchaseMap) return;
  const MapData map = *pendingPurchaseMap;
  const int count = GetTodayAdUnlockCount(map.mapName);
  const int needed = AdsNeeded(map.level);
  Log::Info(engine::Format("[广告解锁] 当前地图: {0}, 等级: {1}, 已看: {2}, 需看: {3}", map.mapName, map.level, count,
                           needed));
  if (count >= needed) return Tip("已达解锁次数");
  if (!AdLimitManager::CanWatchAdToday()) return Tip("每天只能观看五十次广告哦！");
  Example* ads = Example::Instance;
  if (!ads) return;
  engine::Ref<MapManager> self = *this;
  ads->ShowRewardAd([self, map] {
    // The count is stored even when the manager is gone, so a video already watched still counts;
    // only the unlock itself needs the menu.
    AddTodayAdUnlockCount(map.mapName);
    if (self) self->UnlockByAds(map);
  });
}

void MapManager::UnlockByAds(const MapData& map) {
  // Reads back the count stored just before. For a level 3 map the first video gives 1 of 2 and
  // ends with a tip; the second gives 2 of 2 and unlocks.
  const int count = GetTodayAdUnlockCount(map.mapName);
  const int needed = AdsNeeded(map.level);
  Log::Info(engine::Format("[广告解锁] 广告观看后，已看: {0}, 需看: {1}", count, needed));
  // The panel may have closed or moved to another map while the video played, so its button is
  // refreshed, and the panel closed, only if name and author both match.
  const bool panelOnThisMap =
      pendingPurchaseMap && pendingPurchaseMap->mapName == map.mapName && pendingPurchaseMap->authorId == map.authorId;
  if (panelOnThisMap) RefreshLookAdButton();
  if (count < needed) return Tip(engine::Format("已观看{0}/{1}，还需继续观看", count, needed));
  if (!PurchasedMapSaver::AddPurchasedMap(map.mapName, map.authorId)) return Tip("购买失败，请稍后再试");
  Tip("广告解锁成功，您可以下载地图了！");
  if (panelOnThisMap) HidePurchasePanel();
  RewardAuthor(map);
  if (mapPurchased) mapPurchased(map);
}

void MapManager::ShowUnlockMap() {
  if (!AdLimitManager::CanWatchAdToday()) return Tip("每天只能观看五十次广告哦！");
  Example* ads = Example::Instance;
  if (!ads) return;
  engine::Ref<MapManager> self = *this;
  ads->ShowRewardAd([self] {
    if (self) self->Tip("获得奖励！");
  });
}

// The store cannot list its keys: the names are those of the local list, the current online page
// and the bought list.
void MapManager::ClearAllAdUnlockData() {
  // A name can be in more than one list and is then deleted more than once; the results are
  // ignored, so a key that is already gone does not stop the loop.
  std::vector<std::string> names;
  for (const auto* list : {&allMaps, &onlineMaps})
    for (const MapData& m : *list) names.push_back(m.mapName);
  for (const PurchasedMapInfo& bought : PurchasedMapSaver::LoadPurchasedMaps().purchasedMaps)
    names.push_back(bought.mapName);
  for (const std::string& name : names) (void)engine::Prefs::DeleteKey(GetAdUnlockKey(name));
  (void)engine::Prefs::Save();
  Log::Info("已清空所有地图广告解锁数据");
  Tip("已清空所有广告解锁数据");
}
