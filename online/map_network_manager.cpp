/*
 * Lists, downloads and uploads player maps over HTTP, reporting through events, toasts and
 * callbacks. A successful list reply fills onlineMaps, and DownloadMap looks its record up there,
 * so a list has to load first; the unreviewed path takes a typed name and needs no list. Both
 * download paths parse the map on a worker and finish in InstallMap, which builds the folder in a
 * scratch directory before installing it. isDownloading and isUploading are set when their
 * routines start and cleared on each way out. The daily upload count is kept in the preferences.
 */
#include "online/map_network_manager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "engine/platform/paths.h"
#include "engine/render/render.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_manager.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"
#include "world/map_file.h"

namespace {

constexpr const char* kUploadDateKey = "MapUploadDate";
constexpr const char* kUploadCountKey = "MapUploadCount";
constexpr const char* kNoConnection = "无法连接服务器，请稍后再试";
constexpr const char* kListFailed = "在线地图加载失败";

// Code points of UTF-8 text; a malformed byte reads as U+FFFD and counts as one character.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    engine::Utf8Decoded d = engine::DecodeUtf8At(text, i);
    out.push_back(d.ok ? d.cp : 0xFFFD);
    i += d.length;
  }
  return out;
}

// The first range holds the CJK ideographs. Spaces, dots, slashes and U+FFFD fall outside all the
// ranges, so malformed UTF-8 also makes a name invalid.
bool AllowedNameCharacter(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FA5) || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
         (cp >= '0' && cp <= '9') || cp == '_' || cp == '-';
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The limit counts bytes, not characters: a Chinese character in the allowed name range takes
// three. Text of exactly kMaxRecordText bytes still fits.
bool RecordTextFits(const MapData& map) {
  for (const std::string* text : {&map.mapName, &map.authorId, &map.authorName, &map.fileSize, &map.createTime,
                                  &map.coverUpdateTime}) {
    if (text->size() > MapNetworkManager::kMaxRecordText) return false;
  }
  return true;
}


// The per-character diagnostic the upload logs, so a refused name can be read off the log.
void LogCharacters(const char* label, std::string_view text) {
  std::string line = std::string(label) + ": ";
  for (char32_t cp : CodePoints(text)) {
    char code[32];
    // 'A' is written as "U+0041 (65) ".
    std::snprintf(code, sizeof code, "U+%04X (%u) ", static_cast<unsigned>(cp), static_cast<unsigned>(cp));
    line += code;
  }
  engine::Log::Info(line);
}

// The branch is chosen at compile time, so a string field never has to compile against
// std::to_string, nor a numeric one against the string return. UploadFields can thus pass either
// kind.
template <class T>
std::string FieldText(const T& value) {
  if constexpr (std::is_convertible_v<T, std::string>) return value;
  else return std::to_string(value);
}

void Append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The needle is expected to be ASCII, as a boundary is: file bytes are unsigned, while char may be
// signed, and values above 0x7F would then not compare equal.
bool Contains(const std::vector<uint8_t>& bytes, std::string_view needle) {
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

void ShowTip(const std::string& text) {
  if (main* menu = main::Instance) menu->Tip(text);
}

// 8 MiB, the cap for reading the download record back from disk.
constexpr size_t kMaxRecordFileBytes = 8u << 20;
constexpr int kMaxCoverSide = 2048;

// The failure text of a transfer: the server's own message when its body carries one.
std::string TransferFailureText(const engine::WebResponse& reply) {
  std::string text = reply.result == engine::WebResult::ConnectionError ? kNoConnection : reply.error;
  if (!reply.data.empty()) {
    engine::Log::Error("服务器响应: " + reply.text());
    // A body that does not parse as a ServerResponse, such as an HTML error page, or one with an
    // empty message, leaves the text chosen above in place.
    auto refused = engine::ReadRecord<ServerResponse>(reply.text());
    if (refused && !refused->message.empty()) text = refused->message;
  }
  return text;
}

// Whether the bytes are a map file the world would load: unpacked and parsed whole.
bool IsLoadableMapFile(std::vector<uint8_t> bytes) {
  // Unpacking consumes its input, which is why the bytes come in by value: the callers keep their
  // own vector and later write it to disk unchanged.
  auto body = voxel::UnpackMapFile(std::move(bytes));
  if (!body) return false;
  auto layout = voxel::ChooseMapLayout(*body);
  return layout && voxel::ParseMapBody(*body, *layout).ok();
}

bool IsUsableCover(const std::vector<uint8_t>& bytes) {
  // FF D8 FF opens a JPEG stream. The length test has to come first because the next three index
  // the vector, and the signature test keeps other picture formats from being stored under a .jpg
  // name.
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return false;
  auto picture = engine::Texture2D::Decode(bytes);
  return picture && (*picture)->width() <= kMaxCoverSide && (*picture)->height() <= kMaxCoverSide;
}

// Puts the UTF-8 byte order mark in front of the text. DownloadRoutine strips the same three bytes
// before it parses the record.
engine::Status WriteWithBom(const std::filesystem::path& file, const std::string& text) {
  return engine::Files::WriteFileAtomic(file, "\xEF\xBB\xBF" + text);
}

}  // namespace

// The address and timeout are taken from the settings once, here, while the response size limits
// are looked up for each transfer. URLs are joined by plain concatenation, as in serverBaseUrl +
// "maps/", so the base has to end with a slash.
MapNetworkManager::MapNetworkManager()
    : serverBaseUrl(BuildSettings::Current().mapServiceBase),
      requestTimeout(static_cast<float>(BuildSettings::Current().mapServiceTimeoutSeconds)) {}

// Accepts 1 to 20 code points, not bytes, so twenty Chinese characters pass although they take 60
// bytes. This is the stricter rule for uploads; names from the server or typed for a download go
// through IsSafeOnlineName.
bool MapNetworkManager::IsMapNameValid(std::string_view name) {
  std::vector<char32_t> cps = CodePoints(name);
  if (cps.empty() || cps.size() > 20) return false;
  return std::all_of(cps.begin(), cps.end(), AllowedNameCharacter);
}

// Drops what the name rule forbids and keeps the rest in order: "a b!" becomes "ab". The result
// may be empty or longer than 20 characters, so it still needs IsMapNameValid.
std::string MapNetworkManager::CleanMapName(std::string_view text) {
  std::string out;
  for (char32_t cp : CodePoints(text)) {
    if (AllowedNameCharacter(cp)) engine::AppendUtf8(out, cp);
  }
  return out;
}

bool MapNetworkManager::IsSafeOnlineName(std::string_view name) {
  return MapDataSaver::IsSafeMapName(name);
}

// Levels 2 and 3 need a purchase unless the stored id is the author's. Null answers false, which
// means "nothing to buy" and not "may be downloaded"; TryDownloadMap tests for null separately.
bool MapNetworkManager::IsMapNeedPurchase(const MapData* mapData) {
  if (!mapData) return false;
  const std::string me = engine::Prefs::GetString("unionId", "");
  // A logged-out player owns nothing, not even maps whose author id is empty.
  const bool own = !me.empty() && mapData->authorId == me;
  return !own && (mapData->level == 2 || mapData->level == 3);
}

std::string MapNetworkManager::FormatFileSize(int64_t bytes) { return MapDataSaver::FormatFileSize(bytes); }

// Zero padding gives each day exactly one spelling, which matters because IsUploadLimitReached
// compares the stored date as text.
std::string MapNetworkManager::LocalDate() {
  const engine::LocalDateTime now = engine::WallClock::NowLocal();
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

int64_t MapNetworkManager::LocalTicks() { return engine::WallClock::Ticks(engine::WallClock::NowLocal()); }

// More than a query: on the first call of a new day it stores today's date with a count of 0. A
// count left at the limit yesterday is thus cleared and the answer is false; on the same day a
// count equal to the limit already answers true.
bool MapNetworkManager::IsUploadLimitReached() {
  const std::string today = LocalDate();
  if (engine::Prefs::GetString(kUploadDateKey, "") == today) {
    return engine::Prefs::GetInt(kUploadCountKey, 0) >= kDailyUploadLimit;
  }
  engine::Prefs::Batch([&] {
    engine::Prefs::SetString(kUploadDateKey, today);
    engine::Prefs::SetInt(kUploadCountKey, 0);
  });
  engine::Prefs::Save();
  return false;
}

// Adds to whatever count is stored without looking at the stored date. It relies on UploadMap
// having called IsUploadLimitReached earlier, which clears a previous day's count.
void MapNetworkManager::AddUploadCount() {
  const int count = engine::Prefs::GetInt(kUploadCountKey, 0) + 1;
  engine::Prefs::Batch([&] {
    engine::Prefs::SetString(kUploadDateKey, LocalDate());
    engine::Prefs::SetInt(kUploadCountKey, count);
  });
  engine::Prefs::Save();
}

// Form encoding writes a space as '+': "a b" is first escaped to "a%20b" and then becomes "a+b".
// Skipping two here and one in the loop header passes the whole "%20"; near the end compare sees a
// shorter piece and simply does not match.
std::string MapNetworkManager::FormEscape(std::string_view text) {
  std::string escaped = engine::Web::EscapeURL(text);
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped.compare(i, 3, "%20") == 0) {
      out += '+';
      i += 2;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

// Faults of the whole body (not JSON, no data array, too many records) give nullopt, while a
// single bad record is dropped with a warning and the rest of the page survives. A reply with
// success false still parses, so the caller has to test that flag.
std::optional<MapListResponse> MapNetworkManager::ParseMapList(std::string_view body) {
  engine::Result<engine::Json> parsed = engine::ParseJson(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto data = parsed->find("data");
  if (data == parsed->end() || !data->is_array()) return std::nullopt;
  // An oversized list is refused whole, before any record is converted, and not cut down to the
  // limit.
  if (data->size() > static_cast<size_t>(kMaxListRecords)) return std::nullopt;
  MapListResponse response;
  engine::json_detail::ReadField(*parsed, "success", response.success);
  engine::json_detail::ReadField(*parsed, "page", response.page);
  engine::json_detail::ReadField(*parsed, "pageSize", response.pageSize);
  engine::json_detail::ReadField(*parsed, "totalPages", response.totalPages);
  for (const engine::Json& item : *data) {
    MapData map;
    if (!item.is_object()) {
      engine::Log::Warning("在线地图记录无效，已忽略");
      continue;
    }
    from_json(item, map);
    // The name later becomes a folder and file name on disk, so a record with an unusable one is
    // dropped here and can't be picked for download.
    if (!IsSafeOnlineName(map.mapName) || !RecordTextFits(map)) {
      engine::Log::Warning("在线地图记录无效，已忽略");
      continue;
    }
    response.data.push_back(std::move(map));
  }
  // totalPages is raised first because std::clamp needs its lower bound not to exceed the upper
  // one. A reply with page 5 and totalPages 0 ends up as page 1 of 1.
  response.totalPages = std::max(response.totalPages, 1);
  response.page = std::clamp(response.page, 1, response.totalPages);
  response.pageSize = std::clamp(response.pageSize, 1, kMaxListRecords);
  return response;
}

// The requested page and size are stored at once and replaced by the server's own values on
// success. After a failure the requested numbers remain, while onlineMaps still holds the earlier
// list.
void MapNetworkManager::LoadOnlineMaps(int page, int pageSize, const std::string& sortMode,
                                       const std::string& authorId) {
  onlineMapPage = page;
  onlineMapPageSize = pageSize;
  std::string url = engine::Format("{0}{1}?page={2}&pageSize={3}&sortMode={4}&version={5}", serverBaseUrl, listUrl,
                                   page, pageSize, engine::Web::EscapeURL(sortMode), kVersion);
  if (!authorId.empty()) url += "&authorId=" + FormEscape(authorId);
  StartRoutine(ListRoutine(std::move(url)));
}

engine::Routine MapNetworkManager::ListRoutine(std::string url) {
  auto request = engine::WebRequest::Get(std::move(url), TimeoutSeconds());
  request.maxResponseBytes = BuildSettings::Current().mapListMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Warning("地图列表请求失败: " + reply.error);
    // The connection text is for a server that gave no answer; an answer with an error status gets
    // the general list failure instead.
    const bool noReply = reply.result == engine::WebResult::ConnectionError || reply.timedOut;
    OnOnlineMapsLoadFailed.Invoke(noReply ? kNoConnection : kListFailed);
    co_return;
  }
  const std::string body = reply.text();
  engine::Log::Info("地图列表响应: " + body);
  std::optional<MapListResponse> list = ParseMapList(body);
  if (!list || !list->success) {
    engine::Log::Error("地图列表解析失败");
    OnOnlineMapsLoadFailed.Invoke(kListFailed);
    co_return;
  }
  // The members change only after the reply has parsed and reported success, so a failed request
  // keeps the old list. The event comes last so that listeners see page numbers that belong to the
  // new maps.
  onlineMaps = std::move(list->data);
  onlineMapTotalPages = list->totalPages;
  onlineMapPage = list->page;
  onlineMapPageSize = list->pageSize;
  engine::Log::Info(engine::Format("成功加载 {0} 个在线地图", onlineMaps.size()));
  OnOnlineMapsLoaded.Invoke(onlineMaps);
}

// The text parts of the upload form. UploadRoutine tests each value for line breaks before
// BuildUploadBody writes them out unescaped.
std::vector<UploadField> MapNetworkManager::UploadFields(const MapData& mapData) {
  return {{"mapName", mapData.mapName},
          {"mapMode", FieldText(mapData.mapMode)},
          {"authorId", mapData.authorId},
          {"authorName", mapData.authorName},
          {"createTime", mapData.createTime},
          {"createTimestamp", FieldText(mapData.createTimestamp)},
          {"version", std::to_string(kVersion)}};
}

// Builds a multipart/form-data body: "--" plus the boundary opens each part, and the same with a
// trailing "--" closes the body. The map name goes into the quoted filename unescaped, so it must
// have passed IsMapNameValid, and the boundary must not occur in either file.
std::vector<uint8_t> MapNetworkManager::BuildUploadBody(const std::vector<UploadField>& fields,
                                                        const std::string& mapName,
                                                        const std::vector<uint8_t>& mapFile,
                                                        const std::vector<uint8_t>& coverFile,
                                                        const std::string& boundary) {
  std::vector<uint8_t> body;
  // The extra 2048 bytes are an estimate for headers and field text; the vector grows if they take
  // more.
  body.reserve(mapFile.size() + coverFile.size() + 2048);
  for (const UploadField& field : fields) {
    Append(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.name + "\"\r\n\r\n" +
                     field.value + "\r\n");
  }
  Append(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"mapFile\"; filename=\"" + mapName +
                   ".map\"\r\nContent-Type: application/octet-stream\r\n\r\n");
  body.insert(body.end(), mapFile.begin(), mapFile.end());
  // The leading line break belongs to the delimiter, not to the map file, so the receiver gets the
  // file's bytes without an addition.
  Append(body, "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"coverFile\"; filename=\"" + mapName +
                   "_screenshot.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n");
  body.insert(body.end(), coverFile.begin(), coverFile.end());
  Append(body, "\r\n--" + boundary + "--\r\n");
  return body;
}

std::filesystem::path MapNetworkManager::DownloadRecordPath() {
  return engine::Paths::PersistentDataPath() / "downloaded_maps.json";
}

// Looks for the map file on disk, not in the download record, so a map made locally counts as
// well. A name that yields no path answers false.
bool MapNetworkManager::IsMapDownloaded(std::string_view mapName) {
  auto file = MapDataSaver::GetMapFilePath(mapName);
  std::error_code ec;
  return file && std::filesystem::exists(*file, ec);
}

// With no purchasedMapsLookup installed, no map counts as purchased, and TryDownloadMap refuses
// those that need buying.
bool MapNetworkManager::IsMapPurchased(const MapData* mapData) {
  return mapData && purchasedMapsLookup && purchasedMapsLookup(*mapData);
}

// True means only that the request was passed to DownloadMap, which may still turn it down with a
// toast or an event. On false, neither the event nor the callback fires.
bool MapNetworkManager::TryDownloadMap(const MapData* mapData, std::function<void()> callback) {
  if (!mapData) return false;
  if (IsMapNeedPurchase(mapData) && !IsMapPurchased(mapData)) return false;
  DownloadMap(mapData->mapName, std::move(callback));
  return true;
}

void MapNetworkManager::DownloadMap(const std::string& mapName, std::function<void()> callback) {
  if (isDownloading) {
    ShowTip("正在下载地图，请稍后再试");
    return;
  }
  // Has to come before the disk check below, which dereferences the optional from GetMapFolder
  // without testing it.
  if (!IsSafeOnlineName(mapName)) {
    OnMapDownloadFailed.Invoke("地图名称无效");
    return;
  }
  // A download never replaces a local map, listed on this page or not.
  std::error_code ec;
  if (IsMapDownloaded(mapName) || std::filesystem::exists(*MapDataSaver::GetMapFolder(mapName) / "mapdata.json", ec)) {
    ShowTip("本地已存在相同名称地图,无法下载");
    return;
  }
  auto listed = std::find_if(onlineMaps.begin(), onlineMaps.end(), [&](const MapData& m) { return m.mapName == mapName; });
  if (listed == onlineMaps.end()) {
    engine::Log::Warning("未找到在线地图数据: " + mapName);
    OnMapDownloadFailed.Invoke("未找到在线地图数据: " + mapName);
    return;
  }
  StartRoutine(DownloadRoutine(*listed, std::move(callback)));
}

// The flag is cleared before the event so that a listener can start another download at once; the
// other way round, DownloadMap would answer it with the busy toast.
void MapNetworkManager::FailDownload(const std::string& text) {
  isDownloading = false;
  OnMapDownloadFailed.Invoke(text);
}

// The record and callback are taken by value and live in the coroutine frame. A new list may
// replace onlineMaps while a transfer is awaited, and a reference into it would dangle.
engine::Routine MapNetworkManager::DownloadRoutine(MapData record, std::function<void()> callback) {
  isDownloading = true;
  const BuildSettings& settings = BuildSettings::Current();
  const std::string& name = record.mapName;

  // A record file that exists but does not read is kept as it is: nothing is appended to it.
  MapDataListWrapper downloaded;
  bool recordUsable = true;
  std::error_code ec;
  if (std::filesystem::exists(DownloadRecordPath(), ec)) {
    auto text = engine::Files::ReadAllText(DownloadRecordPath(), kMaxRecordFileBytes);
    std::string_view body = text ? std::string_view(*text) : std::string_view();
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    // A failed read is turned into a failed parse result, so one branch below handles both and
    // marks the record unusable.
    auto parsed = text ? engine::ReadRecord<MapDataListWrapper>(body) : engine::Result<MapDataListWrapper>::Fail(text.error());
    if (parsed) {
      downloaded = std::move(*parsed);
    } else {
      engine::Log::Warning("下载记录无法读取，保持原样: " + parsed.error());
      recordUsable = false;
    }
  }
  // A name already in the record sends addDownload=0, even if the local map has since been
  // deleted; otherwise 1 is sent. An unreadable record leaves the list empty and so also sends 1.
  const bool alreadyDownloaded = std::any_of(downloaded.maps.begin(), downloaded.maps.end(),
                                             [&](const MapData& m) { return m.mapName == name; });

  const std::string escaped = engine::Web::EscapeURL(name);
  const std::string url = engine::Format("{0}{1}?action=download&mapName={2}&addDownload={3}&version={4}",
                                         serverBaseUrl, downloadUrl, escaped, alreadyDownloaded ? "0" : "1", kVersion);
  auto request = engine::WebRequest::Get(url, TimeoutSeconds());
  request.maxResponseBytes = settings.mapFileMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Error("下载请求失败: " + reply.error);
    FailDownload(TransferFailureText(reply));
    co_return;
  }

  // The cover is optional: a failed transfer or an unusable picture is logged and the map is
  // installed without it.
  auto coverRequest =
      engine::WebRequest::Get(serverBaseUrl + "maps/" + escaped + "/" + escaped + "_screenshot.jpg", TimeoutSeconds());
  coverRequest.maxResponseBytes = settings.mapCoverMaxBytes;
  engine::WebResponse coverReply = co_await engine::Web::Send(std::move(coverRequest));
  std::vector<uint8_t> mapBytes = std::move(reply.data);
  std::vector<uint8_t> coverBytes = std::move(coverReply.data);
  const bool coverFetched = coverReply.ok();
  if (!coverFetched) engine::Log::Warning("封面文件不存在或下载失败: " + coverReply.error);

  // Both checks decode untrusted bytes: off the main thread.
  struct Checked {
    bool map = false;
    bool cover = false;
  };
  // Capturing references to locals works because the coroutine stays suspended, with its frame
  // alive, until the worker has finished. A cover that was not fetched is not decoded.
  auto checked = co_await engine::RunOnWorker([&mapBytes, &coverBytes, coverFetched] {
    return Checked{IsLoadableMapFile(mapBytes), coverFetched && IsUsableCover(coverBytes)};
  });
  // The first test covers the worker task itself failing, the second a map that did not parse.
  if (!checked || !checked->map) {
    engine::Log::Error("地图文件损坏: " + name);
    FailDownload("地图文件损坏，无法下载");
    co_return;
  }
  if (coverFetched && !checked->cover) engine::Log::Warning("封面文件无效，已忽略: " + name);

  // The local record is copied field by field, and fileSize is computed from the bytes received,
  // not taken from the server's text. The cover update time is not carried over.
  MapData local;
  local.mapName = record.mapName;
  local.mapMode = record.mapMode;
  local.authorId = record.authorId;
  local.authorName = record.authorName;
  local.isPublic = record.isPublic;
  local.createTime = record.createTime;
  local.createTimestamp = record.createTimestamp;
  local.downloadCount = record.downloadCount;
  local.level = record.level;
  local.fileSize = FormatFileSize(static_cast<int64_t>(mapBytes.size()));
  const std::filesystem::path target = *MapDataSaver::GetMapFolder(name);
  engine::Status installed = InstallMap(local, mapBytes, checked->cover ? &coverBytes : nullptr);
  if (!installed) {
    engine::Log::Error("保存地图文件失败: " + installed.error);
    FailDownload(installed.error);
    co_return;
  }
  engine::Log::Info("下载地图数据文件创建成功: " + name);

  // The record grows only after the install has succeeded, and it stores the server's record, not
  // the local copy.
  if (!alreadyDownloaded && recordUsable) {
    downloaded.maps.push_back(record);
    if (auto s = WriteWithBom(DownloadRecordPath(), engine::WriteRecord(downloaded, 4)); !s)
      engine::Log::Warning("下载记录保存失败: " + s.error);
  }
  engine::Log::Info("地图下载成功: " + (target / (name + ".map")).string());
  isDownloading = false;
  OnMapDownloadSuccess.Invoke(name);
  if (MapManager* library = MapManager::instance) library->ShowLocalMaps();
  // Reached only on success, after the event and the refresh of the local maps. Failures are
  // reported through OnMapDownloadFailed, not here.
  if (callback) callback();
}

// Writes all files into a scratch directory and then hands it over in one step, so a failed write
// leaves no half-filled map folder. Existence is tested again because a map of that name may have
// appeared while the transfers were awaited.
engine::Status MapNetworkManager::InstallMap(const MapData& local, const std::vector<uint8_t>& mapBytes,
                                             const std::vector<uint8_t>* cover) {
  const std::string& name = local.mapName;
  auto folder = MapDataSaver::GetMapFolder(name);
  if (!folder) return engine::Status::Fail("地图名称无效");
  // The folder service's staged install replaces a map; a download never does.
  if (MapDataSaver::MapExists(name) || MapDataSaver::MapFileExists(name))
    return engine::Status::Fail("本地已存在相同名称地图,无法下载");
  const std::filesystem::path target = *folder;
  auto scratch = engine::Files::CreateUniqueDirectory(
      engine::Paths::PersistentDataPath() / MapDataSaver::stagingDirectory / "download", name);
  if (!scratch) return engine::Status::Fail(scratch.error());
  // The early returns stay inside this lambda so that each failed write still reaches the scratch
  // cleanup below.
  auto assemble = [&]() -> engine::Status {
    const std::filesystem::path& dir = *scratch;
    if (auto s = engine::Files::WriteFileAtomic(dir / (name + ".map"), mapBytes); !s) return s;
    if (cover) {
      // The two cover writes differ in weight: failing to write the online cover only logs a
      // warning and skips the screenshot, but once it is written, a failed screenshot copy fails
      // the install.
      if (auto s = engine::Files::WriteFileAtomic(dir / (name + "_onlinecover.jpg"), *cover); !s) {
        engine::Log::Warning("保存封面文件失败: " + s.error);
      } else {
        engine::Log::Info("封面文件下载成功: " + (target / (name + "_onlinecover.jpg")).string());
        if (auto c = engine::Files::WriteFileAtomic(dir / (name + "_screenshot.jpg"), *cover); !c) return c;
        engine::Log::Info("已将在线封面缓存复制为本地封面: " + (target / (name + "_screenshot.jpg")).string());
      }
    }
    return engine::Files::WriteFileAtomic(dir / MapDataSaver::kMapDataFileName, engine::WriteRecord(local, 2));
  };
  engine::Status installed = assemble();
  if (installed && !MapDataSaver::InstallMapFolder(*scratch, name)) installed = engine::Status::Fail("保存地图文件失败");
  (void)engine::Files::DeleteDirectory(*scratch);
  return installed;
}

// Every outcome, success included, reaches the caller as text through done, and the download
// events are not raised. done is called without a test, so it must hold a function.
void MapNetworkManager::DownloadUnreviewedMap(const std::string& typed, std::function<void(const std::string&)> done) {
  const std::string name(engine::TrimSpace(typed));
  if (name.empty()) {
    done("请输入地图名称");
    return;
  }
  if (!IsSafeOnlineName(name)) {
    done("地图名称无效");
    return;
  }
  std::error_code ec;
  if (IsMapDownloaded(name) || std::filesystem::exists(*MapDataSaver::GetMapFolder(name) / "mapdata.json", ec)) {
    done("本地已存在相同名称地图,无法下载");
    return;
  }
  StartRoutine(UnreviewedRoutine(name, std::move(done)));
}

engine::Routine MapNetworkManager::UnreviewedRoutine(std::string name, std::function<void(const std::string&)> done) {
  const BuildSettings& settings = BuildSettings::Current();
  const std::string folder = serverBaseUrl + "maps/" + engine::Web::EscapeURL(name) + "/";
  auto mapRequest = engine::WebRequest::Get(folder + engine::Web::EscapeURL(name + ".map"), TimeoutSeconds());
  mapRequest.maxResponseBytes = settings.mapFileMaxBytes;
  engine::WebResponse mapReply = co_await engine::Web::Send(std::move(mapRequest));
  if (!mapReply.ok()) {
    engine::Log::Error("未审核地图.map下载失败: " + mapReply.error);
    done("未审核地图.map下载失败: " + TransferFailureText(mapReply));
    co_return;
  }
  engine::Log::Info("未审核地图.map下载成功: " + name);
  auto dataRequest = engine::WebRequest::Get(folder + "mapdata.json", TimeoutSeconds());
  dataRequest.maxResponseBytes = settings.mapDataMaxBytes;
  engine::WebResponse dataReply = co_await engine::Web::Send(std::move(dataRequest));
  if (!dataReply.ok()) {
    engine::Log::Error("未审核地图mapdata.json下载失败: " + dataReply.error);
    done("未审核地图mapdata.json下载失败: " + TransferFailureText(dataReply));
    co_return;
  }
  // This view points into dataReply.data, which therefore stays untouched until the record is
  // parsed; only the map reply's bytes are moved out below.
  std::string_view text(reinterpret_cast<const char*>(dataReply.data.data()), dataReply.data.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto record = engine::ReadRecord<MapData>(text);
  std::vector<uint8_t> mapBytes = std::move(mapReply.data);
  auto loadable = co_await engine::RunOnWorker([&mapBytes] { return IsLoadableMapFile(mapBytes); });
  // The record must name the map asked for; its text is re-written by us, never stored verbatim.
  if (!record || record->mapName != name || !RecordTextFits(*record) || !loadable || !*loadable) {
    engine::Log::Error("未审核地图mapdata.json下载失败: 地图文件损坏");
    done("地图文件损坏，无法下载");
    co_return;
  }
  record->fileSize = FormatFileSize(static_cast<int64_t>(mapBytes.size()));
  if (engine::Status installed = InstallMap(*record, mapBytes, nullptr); !installed) {
    engine::Log::Error("保存地图文件失败: " + installed.error);
    done(installed.error);
    co_return;
  }
  engine::Log::Info("未审核地图mapdata.json下载成功: " + name);
  if (MapManager* library = MapManager::instance) library->ShowLocalMaps();
  done("未审核地图下载成功: " + name);
}

// The checks run from the daily limit over the busy flag to the cover file. A second call during
// an upload is only logged: raising the failure event would make listeners think the running
// upload had failed.
void MapNetworkManager::UploadMap(const MapData& mapData, const std::string& mapFilePath) {
  if (IsUploadLimitReached()) {
    engine::Log::Warning("今日上传次数已达上限");
    OnMapUploadFailed.Invoke("今日上传次数已达上限（3次），请明天再试");
    return;
  }
  if (isUploading) {
    engine::Log::Warning("正在上传地图，请稍后再试");
    return;
  }
  // A name with no valid folder leaves cover empty and so ends in the same message as a missing
  // picture.
  std::optional<std::filesystem::path> folder = MapDataSaver::GetMapFolder(mapData.mapName);
  std::optional<std::filesystem::path> cover;
  if (folder) cover = engine::Files::JoinChecked(*folder, mapData.mapName + "_screenshot.jpg");
  std::error_code ec;
  if (!cover || !std::filesystem::is_regular_file(*cover, ec)) {
    OnMapUploadFailed.Invoke("地图没有封面，无法上传。请先为地图设置封面。");
    return;
  }
  StartRoutine(UploadRoutine(mapData, mapFilePath, cover->string()));
}

// Clears the flag before the event, so a listener may retry at once without meeting the busy
// check.
void MapNetworkManager::FailUpload(const std::string& text) {
  isUploading = false;
  OnMapUploadFailed.Invoke(text);
}

// Validates the name, fields and files before anything is sent, and each refusal goes through
// FailUpload so that isUploading is not left set. mapData is a copy because it is still needed
// after the transfer, for the success event.
engine::Routine MapNetworkManager::UploadRoutine(MapData mapData, std::string mapFilePath, std::string coverPath) {
  isUploading = true;
  LogCharacters("地图名称字符", mapData.mapName);
  LogCharacters("作者名称字符", mapData.authorName);
  if (!IsMapNameValid(mapData.mapName)) {
    FailUpload("地图名称包含非法字符，请只用中英文、数字、下划线、横线");
    co_return;
  }
  const std::vector<UploadField> fields = UploadFields(mapData);
  // A line break would end a part's header early and let a value forge another part.
  if (std::any_of(fields.begin(), fields.end(), [](const UploadField& f) { return HasLineBreak(f.value); })) {
    FailUpload("地图信息包含非法字符");
    co_return;
  }
  std::error_code ec;
  if (mapFilePath.empty() || !std::filesystem::is_regular_file(mapFilePath, ec)) {
    FailUpload("地图文件不存在或路径为空");
    co_return;
  }
  auto mapFile = engine::Files::ReadAllBytes(mapFilePath, kMaxUploadBytes);
  if (!mapFile) {
    FailUpload("地图文件不存在或路径为空");
    co_return;
  }
  const auto mapSize = static_cast<int64_t>(mapFile->size());
  engine::Log::Info(engine::Format("准备上传地图文件: {0}.map, 大小: {1} ({2} 字节)", mapData.mapName,
                                   FormatFileSize(mapSize), mapSize));
  // Both size checks only warn and the upload goes on. Exactly 1024 bytes or exactly 20971520 (20
  // * 1024 * 1024) draws no warning.
  if (mapSize < 1024) engine::Log::Warning(engine::Format("地图文件过小: {0} 字节，可能有问题", mapSize));
  if (mapSize > 20971520) engine::Log::Warning("地图文件过大: " + FormatFileSize(mapSize));
  // The two files share one budget: a map of M bytes leaves kMaxUploadBytes - M for the cover.
  auto cover = std::filesystem::is_regular_file(coverPath, ec)
                   ? engine::Files::ReadAllBytes(coverPath, kMaxUploadBytes - mapFile->size())
                   : engine::Result<std::vector<uint8_t>>::Fail("missing");
  if (!cover) {
    FailUpload("封面文件不存在或路径为空");
    co_return;
  }
  const auto coverSize = static_cast<int64_t>(cover->size());
  engine::Log::Info(engine::Format("准备上传封面文件: {0}_screenshot.jpg, 大小: {1} ({2} 字节)", mapData.mapName,
                                   FormatFileSize(coverSize), coverSize));

  // The clock value in hex makes the boundary, and on a clash with either file the next tick is
  // tried: 255 gives "ff", then 256 gives "100". Field values need no search, since a delimiter
  // has to start on a new line and they hold no line break.
  int64_t ticks = LocalTicks();
  std::string boundary;
  for (;; ++ticks) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ticks));
    boundary = "----" + std::string(kBoundaryWord) + hex;
    if (!Contains(*mapFile, boundary) && !Contains(*cover, boundary)) break;
  }
  std::vector<uint8_t> body = BuildUploadBody(fields, mapData.mapName, *mapFile, *cover, boundary);
  const std::string url = serverBaseUrl + uploadUrl + "?version=" + std::to_string(kVersion);
  engine::Log::Info("开始上传到: " + url);
  // The header has to name the same boundary the body was built with, or the server can't split
  // the parts.
  auto request = engine::WebRequest::PostRaw(url, std::move(body), "multipart/form-data; boundary=" + boundary);
  request.timeoutSeconds = TimeoutSeconds();
  request.maxResponseBytes = BuildSettings::Current().smallAnswerMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));

  if (!reply.ok()) {
    engine::Log::Error("上传请求失败: " + reply.error);
    FailUpload(TransferFailureText(reply));
    co_return;
  }
  engine::Log::Info("上传响应: " + reply.text());
  auto answer = engine::ReadRecord<ServerResponse>(reply.text());
  if (!answer) {
    engine::Log::Error("解析响应失败: " + answer.error());
    FailUpload("解析响应失败");
    co_return;
  }
  // A transfer that went through can still carry a refusal, so the upload counts as done only when
  // the parsed answer says so.
  if (!answer->success) {
    engine::Log::Error("服务器返回错误: " + answer->message);
    FailUpload(answer->message);
    co_return;
  }
  engine::Log::Info("地图上传成功");
  // Reached only on success, so refused and failed uploads don't use up the daily allowance.
  isUploading = false;
  OnMapUploadSuccess.Invoke(mapData);
  AddUploadCount();
}
