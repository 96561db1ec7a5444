// The map sharing client: list pages, uploads (multipart, built by hand) and the daily upload
// limit. Server answers are untrusted: every list record is checked before any path or URL is
// built from it, and every answer is read under a size cap and a time-out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/platform/json.h"
#include "match/session/map_data.h"

struct MapListResponse {
  bool success = false;
  std::vector<MapData> data;
  int page = 1;
  int pageSize = 10;
  int totalPages = 1;
};
GAME_JSON_RECORD(MapListResponse, success, data, page, pageSize, totalPages)

struct ServerResponse {
  bool success = false;
  std::string message;
};
GAME_JSON_RECORD(ServerResponse, success, message)

struct MapDataListWrapper {
  std::vector<MapData> maps;
};
GAME_JSON_RECORD(MapDataListWrapper, maps)

// One text field of an upload, in the order sent.
struct UploadField {
  std::string name;
  std::string value;
};

class MapNetworkManager : public engine::Component {
 public:
  static constexpr int kVersion = 3;
  static constexpr int kMaxListRecords = 1000;
  static constexpr size_t kMaxRecordText = 1024;
  static constexpr int kDailyUploadLimit = 3;
  static constexpr size_t kMaxUploadBytes = 64u << 20;  // voxel file and cover together
  static constexpr std::string_view kBoundaryWord = "VoxelShooterBoundary";

  std::string serverBaseUrl;
  std::string uploadUrl = "map_upload.php";
  std::string downloadUrl = "map_upload.php";
  std::string listUrl = "map_list.php";
  std::string adminUrl = "map_admin.php";  // no client operation calls it
  float requestTimeout = 30;
  int maxRetryCount = 3;  // configuration only: nothing retries

  engine::Event<const std::vector<MapData>&> OnOnlineMapsLoaded;
  // A list request that delivered no page: "在线地图加载失败", or "无法连接服务器，请稍后再试" when no
  // reply came. The previous page stays.
  engine::Event<const std::string&> OnOnlineMapsLoadFailed;
  engine::Event<const MapData&> OnMapUploadSuccess;
  engine::Event<const std::string&> OnMapUploadFailed;
  engine::Event<const std::string&> OnMapDownloadSuccess;
  engine::Event<const std::string&> OnMapDownloadFailed;

  std::vector<MapData> onlineMaps;
  bool isUploading = false;
  bool isDownloading = false;
  int onlineMapPage = 1;
  int onlineMapPageSize = 10;
  int onlineMapTotalPages = 1;

  MapNetworkManager();

  void LoadOnlineMaps(int page, int pageSize, const std::string& sortMode, const std::string& authorId);
  std::vector<MapData> GetOnlineMaps() const { return onlineMaps; }
  // Refuses (busy, unsafe name, a local map of that name, a name not on the current page) or
  // starts the download; the callback runs after a map was installed.
  void DownloadMap(const std::string& mapName, std::function<void()> callback = {});
  // False for no record, or a priced map of another author that is not purchased.
  bool TryDownloadMap(const MapData* mapData, std::function<void()> callback);
  static bool IsMapDownloaded(std::string_view mapName);
  static bool IsMapPurchased(const MapData* mapData);
  // The purchased-maps list of the map library; absent: nothing counts as purchased.
  static inline std::function<bool(const MapData&)> purchasedMapsLookup;
  // The quick download of a map awaiting review, by its typed name: the voxel file and the
  // record from the static tree, checked and installed whole. `done` gets the tip to show.
  void DownloadUnreviewedMap(const std::string& typed, std::function<void(const std::string&)> done);
  // Installs a new map folder whole or not at all: voxel file, optional cover (also as the local
  // cover) and the record, assembled in a scratch folder and put in place by the folder service's
  // staged install. A local map of that name is never replaced.
  static engine::Status InstallMap(const MapData& local, const std::vector<uint8_t>& mapBytes,
                                   const std::vector<uint8_t>* cover);
  // Checks the daily limit and the cover, then starts the upload routine.
  void UploadMap(const MapData& mapData, const std::string& mapFilePath);

  static bool IsMapNeedPurchase(const MapData* mapData);
  bool IsUploading() const { return isUploading; }
  bool IsDownloading() const { return isDownloading; }
  static bool IsMapNameValid(std::string_view name);
  static std::string CleanMapName(std::string_view text);
  bool IsUploadLimitReached();
  void AddUploadCount();
  static std::string FormatFileSize(int64_t bytes);
  static int GetVersion() { return kVersion; }

  // A list answer read and checked: nullopt when it is refused as a whole; unsafe records are
  // dropped with a warning and the paging figures are clamped.
  static std::optional<MapListResponse> ParseMapList(std::string_view body);
  // Whether a name from outside is one safe path component (the folder service's rule).
  static bool IsSafeOnlineName(std::string_view name);
  // Form escaping for query values: UTF-8 percent-encoding with space as "+".
  static std::string FormEscape(std::string_view text);
  // The multipart body in the server's layout; the boundary is the bare word after "--".
  static std::vector<uint8_t> BuildUploadBody(const std::vector<UploadField>& fields, const std::string& mapName,
                                              const std::vector<uint8_t>& mapFile,
                                              const std::vector<uint8_t>& coverFile, const std::string& boundary);
  static std::vector<UploadField> UploadFields(const MapData& mapData);

  // <persistent>/downloaded_maps.json
  static std::filesystem::path DownloadRecordPath();
  // "yyyy-MM-dd" of the upload limit, from the wall clock.
  static std::string LocalDate();
  // The wall clock's ticks, the start of the upload boundary.
  static int64_t LocalTicks();

 private:
  int TimeoutSeconds() const { return static_cast<int>(requestTimeout); }
  engine::Routine ListRoutine(std::string url);
  engine::Routine DownloadRoutine(MapData record, std::function<void()> callback);
  void FailDownload(const std::string& text);
  engine::Routine UnreviewedRoutine(std::string name, std::function<void(const std::string&)> done);
  engine::Routine UploadRoutine(MapData mapData, std::string mapFilePath, std::string coverPath);
  void FailUpload(const std::string& text);
};
