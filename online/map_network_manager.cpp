#include "online/map_network_manager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "mapeditor/map_data_saver.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"

namespace {

constexpr const char* kUploadDateKey = "MapUploadDate";
constexpr const char* kUploadCountKey = "MapUploadCount";
constexpr const char* kNoConnection = "无法连接服务器，请稍后再试";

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

bool AllowedNameCharacter(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FA5) || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
         (cp >= '0' && cp <= '9') || cp == '_' || cp == '-';
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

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
    std::snprintf(code, sizeof code, "U+%04X (%u) ", static_cast<unsigned>(cp), static_cast<unsigned>(cp));
    line += code;
  }
  engine::Log::Info(line);
}

template <class T>
std::string FieldText(const T& value) {
  if constexpr (std::is_convertible_v<T, std::string>) return value;
  else return std::to_string(value);
}

void Append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

bool Contains(const std::vector<uint8_t>& bytes, std::string_view needle) {
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

}  // namespace

MapNetworkManager::MapNetworkManager()
    : serverBaseUrl(BuildSettings::Current().mapServiceBase),
      requestTimeout(static_cast<float>(BuildSettings::Current().mapServiceTimeoutSeconds)) {}

bool MapNetworkManager::IsMapNameValid(std::string_view name) {
  std::vector<char32_t> cps = CodePoints(name);
  if (cps.empty() || cps.size() > 20) return false;
  return std::all_of(cps.begin(), cps.end(), AllowedNameCharacter);
}

std::string MapNetworkManager::CleanMapName(std::string_view text) {
  std::string out;
  for (char32_t cp : CodePoints(text)) {
    if (AllowedNameCharacter(cp)) engine::AppendUtf8(out, cp);
  }
  return out;
}

bool MapNetworkManager::IsSafeOnlineName(std::string_view name) {
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return false;
  return MapDataSaver::GetMapFolder(name).has_value();
}

bool MapNetworkManager::IsMapNeedPurchase(const MapData* mapData) {
  if (!mapData) return false;
  const std::string me = engine::Prefs::GetString("unionId", "");
  // A logged-out player owns nothing, not even maps whose author id is empty.
  const bool own = !me.empty() && mapData->authorId == me;
  return !own && (mapData->level == 2 || mapData->level == 3);
}

std::string MapNetworkManager::FormatFileSize(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1048576) return engine::FormatNumber(static_cast<float>(bytes) / 1024.0f, "F1") + " KB";
  return engine::FormatNumber(static_cast<float>(bytes) / 1048576.0f, "F1") + " MB";
}

std::chrono::system_clock::time_point MapNetworkManager::LocalNow() {
  if (localClockForTesting) return localClockForTesting();
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return now + std::chrono::seconds(local.tm_gmtoff);
}

std::string MapNetworkManager::LocalDate() {
  using namespace std::chrono;
  const year_month_day ymd(floor<days>(LocalNow()));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

int64_t MapNetworkManager::LocalTicks() {
  constexpr int64_t kEpochTicks = 621355968000000000;  // 1970-01-01 counted from 0001-01-01
  auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(LocalNow().time_since_epoch());
  return kEpochTicks + sinceEpoch.count() / 100;
}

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

void MapNetworkManager::AddUploadCount() {
  const int count = engine::Prefs::GetInt(kUploadCountKey, 0) + 1;
  engine::Prefs::Batch([&] {
    engine::Prefs::SetString(kUploadDateKey, LocalDate());
    engine::Prefs::SetInt(kUploadCountKey, count);
  });
  engine::Prefs::Save();
}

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

std::optional<MapListResponse> MapNetworkManager::ParseMapList(std::string_view body) {
  engine::Result<engine::Json> parsed = engine::ParseJson(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto data = parsed->find("data");
  if (data == parsed->end() || !data->is_array()) return std::nullopt;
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
    if (!IsSafeOnlineName(map.mapName) || !RecordTextFits(map)) {
      engine::Log::Warning("在线地图记录无效，已忽略");
      continue;
    }
    response.data.push_back(std::move(map));
  }
  response.totalPages = std::max(response.totalPages, 1);
  response.page = std::clamp(response.page, 1, response.totalPages);
  response.pageSize = std::clamp(response.pageSize, 1, kMaxListRecords);
  return response;
}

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
    co_return;
  }
  const std::string body = reply.text();
  engine::Log::Info("地图列表响应: " + body);
  std::optional<MapListResponse> list = ParseMapList(body);
  if (!list || !list->success) {
    engine::Log::Error("地图列表解析失败");
    co_return;
  }
  onlineMaps = std::move(list->data);
  onlineMapTotalPages = list->totalPages;
  onlineMapPage = list->page;
  onlineMapPageSize = list->pageSize;
  engine::Log::Info(engine::Format("成功加载 {0} 个在线地图", onlineMaps.size()));
  OnOnlineMapsLoaded.Invoke(onlineMaps);
}

std::vector<UploadField> MapNetworkManager::UploadFields(const MapData& mapData) {
  return {{"mapName", mapData.mapName},
          {"mapMode", FieldText(mapData.mapMode)},
          {"authorId", mapData.authorId},
          {"authorName", mapData.authorName},
          {"createTime", mapData.createTime},
          {"createTimestamp", FieldText(mapData.createTimestamp)},
          {"version", std::to_string(kVersion)}};
}

std::vector<uint8_t> MapNetworkManager::BuildUploadBody(const std::vector<UploadField>& fields,
                                                        const std::string& mapName,
                                                        const std::vector<uint8_t>& mapFile,
                                                        const std::vector<uint8_t>& coverFile,
                                                        const std::string& boundary) {
  std::vector<uint8_t> body;
  body.reserve(mapFile.size() + coverFile.size() + 2048);
  for (const UploadField& field : fields) {
    Append(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.name + "\"\r\n\r\n" +
                     field.value + "\r\n");
  }
  Append(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"mapFile\"; filename=\"" + mapName +
                   ".map\"\r\nContent-Type: application/octet-stream\r\n\r\n");
  body.insert(body.end(), mapFile.begin(), mapFile.end());
  Append(body, "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"coverFile\"; filename=\"" + mapName +
                   "_screenshot.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n");
  body.insert(body.end(), coverFile.begin(), coverFile.end());
  Append(body, "\r\n--" + boundary + "--\r\n");
  return body;
}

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

void MapNetworkManager::FailUpload(const std::string& text) {
  isUploading = false;
  OnMapUploadFailed.Invoke(text);
}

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
  if (mapSize < 1024) engine::Log::Warning(engine::Format("地图文件过小: {0} 字节，可能有问题", mapSize));
  if (mapSize > 20971520) engine::Log::Warning("地图文件过大: " + FormatFileSize(mapSize));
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
  auto request = engine::WebRequest::PostRaw(url, std::move(body), "multipart/form-data; boundary=" + boundary);
  request.timeoutSeconds = TimeoutSeconds();
  request.maxResponseBytes = BuildSettings::Current().smallAnswerMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));

  if (!reply.ok()) {
    engine::Log::Error("上传请求失败: " + reply.error);
    std::string text = reply.result == engine::WebResult::ConnectionError ? kNoConnection : reply.error;
    if (!reply.data.empty()) {
      engine::Log::Error("服务器响应: " + reply.text());
      auto refused = engine::ReadRecord<ServerResponse>(reply.text());
      if (refused && !refused->message.empty()) text = refused->message;
    }
    FailUpload(text);
    co_return;
  }
  engine::Log::Info("上传响应: " + reply.text());
  auto answer = engine::ReadRecord<ServerResponse>(reply.text());
  if (!answer) {
    engine::Log::Error("解析响应失败: " + answer.error());
    FailUpload("解析响应失败");
    co_return;
  }
  if (!answer->success) {
    engine::Log::Error("服务器返回错误: " + answer->message);
    FailUpload(answer->message);
    co_return;
  }
  engine::Log::Info("地图上传成功");
  isUploading = false;
  OnMapUploadSuccess.Invoke(mapData);
  AddUploadCount();
}
