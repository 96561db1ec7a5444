/*
 * Takes a .map file, either from Android's start intent or from a path set as pending, and imports
 * it into the map library. A URI is first resolved to a local path, with content streams copied
 * into the cache; the file is then checked, copied again and handed to
 * MapDataSaver::ImportMapFromZip, which answers on a later frame. isProcessingFile keeps imports
 * to one at a time, from ProcessMapFile until Finish or the import's callback clears it.
 * streamCopy_ holds the copied stream until the routine passes it to that callback, which reaches
 * the handler through Instance.
 */
#include "mapeditor/map_file_handler.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_manager.h"
#include "match/main_menu.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Compares the tail only. The size check must come first, since a shorter text would put the start
// iterator before its beginning. The casts are needed because tolower is undefined for negative
// char values, which UTF-8 bytes can be.
bool EndsWith(const std::string& text, std::string_view end, bool ignoreCase) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [ignoreCase](char a, char b) {
                      return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) ==
                                              std::tolower(static_cast<unsigned char>(b))
                                        : a == b;
                    });
}

// A copy that cannot be deleted is only logged; the result shown to the player does not depend on
// it.
void DeleteTemp(const fs::path& file) {
  if (engine::Status gone = engine::Files::Delete(file)) Log::Info("已清理临时文件: " + file.string());
  else Log::Warning("清理临时文件失败: " + gone.error);
}

}  // namespace

void MapFileHandler::Awake() { Instance = this; }

void MapFileHandler::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// The start intent waits for the privacy agreement, like the permissions and the ads.
void MapFileHandler::Update() {
  if (!startIntentRead_) {
    // A predicate set in mayReadStartIntent takes the place of the stored agreement.
    const bool may = mayReadStartIntent ? mayReadStartIntent() : engine::Prefs::GetInt(main::kAgreementKey, 0) == 1;
    if (may) {
      // Set before the call, so the intent is taken once even when it turns out to be unusable.
      startIntentRead_ = true;
      CheckForPendingFile();
    }
  }
  // A negative hideAt_ means that no hiding is due.
  if (hideAt_ >= 0 && engine::Time::realtimeSinceStartup() >= hideAt_) HideNotification();
}

void MapFileHandler::CheckForPendingFile() {
  std::optional<engine::StartIntent> intent = engine::AndroidBridge::Current().TakeStartIntent();
  if (!intent) return Log::Warning("Intent为空");
  Log::Info("Intent Action: " + intent->action);
  if (intent->action != engine::StartIntent::kViewAction) return Log::Info("不是VIEW action: " + intent->action);
  if (intent->dataUri.empty()) return Log::Warning("Intent data为空");
  Log::Info("Intent URI: " + intent->dataUri);
  const std::optional<fs::path> path = ResolveUri(intent->dataUri);
  const std::string text = path ? path->string() : "";
  Log::Info("解析后的文件路径: " + text);
  // A URI that could not be resolved has become empty text and ends here too.
  if (text.empty() || !EndsWith(text, MapDataSaver::kMapFileExtension, false))
    return Log::Warning("文件路径无效或不是.map文件: " + text);
  if (intent->dataUri.rfind("content://", 0) == 0) streamCopy_ = path;  // ours, deleted after the import
  Log::Info("检测到待处理的.map文件: " + text);
  ProcessMapFile(text);
}

// A content URI is always read through its descriptor: a path its provider names is never opened.
std::optional<fs::path> MapFileHandler::ResolveUri(const std::string& uri) {
  Log::Info("原始URI: " + uri);
  if (uri.rfind("content://", 0) == 0) {
    Log::Info("无法获取真实路径，使用文件描述符复制");
    std::unique_ptr<std::istream> in = engine::AndroidBridge::Current().OpenReadDescriptor(uri);
    if (!in) {
      Log::Warning("无法获取文件描述符");
      return std::nullopt;
    }
    const fs::path target = NewTempPath();
    Log::Info("临时文件路径: " + target.string());
    if (!CopyStream(*in, target)) {
      Log::Warning("复制文件到临时位置失败");
      return std::nullopt;
    }
    Log::Info("文件已复制到临时位置: " + target.string());
    return target;
  }
  if (std::optional<std::string> path = engine::FileUriPath(uri)) {
    Log::Info("File URI路径: " + *path);
    return fs::path(*path);
  }
  Log::Warning("不支持的URI格式: " + uri);
  return std::nullopt;
}

bool MapFileHandler::CopyStream(std::istream& in, const fs::path& target) {
  Log::Info("开始复制文件到: " + target.string());
  if (engine::Status made = engine::Files::CreateDirectories(target.parent_path()); !made) {
    Log::Warning("创建输出流失败: " + made.error);
    return false;
  }
  uintmax_t total = 0;
  bool ok = true;
  {
    // The inner scope closes the file before it is deleted on failure or handed to the caller.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
      Log::Warning("输出流创建失败");
      return false;
    }
    std::vector<char> block(kCopyBlockBytes);
    while (in) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      const std::streamsize got = in.gcount();
      // The last read usually comes up short and sets the fail bit, yet gcount still tells how
      // many bytes arrived. They are written before the loop condition ends the copy.
      if (got <= 0) break;
      total += static_cast<uintmax_t>(got);
      // Counted before writing, so the target never grows past the cap, whatever length the
      // provider's stream has.
      if (total > MapDataSaver::maxArchiveBytes) {
        Log::Warning("流复制失败: 文件超过大小上限");
        ok = false;
        break;
      }
      out.write(block.data(), got);
    }
    out.flush();
    // The flush above brings late write errors into the stream's state. On the input only bad()
    // counts, because a normal end also sets the fail bit.
    ok = ok && static_cast<bool>(out) && !in.bad();
  }
  Log::Info(engine::Format("流复制完成，总字节数: {0}", total));
  if (ok && total == 0) {
    Log::Warning("复制后的文件为空");
    ok = false;
  }
  // No partial or empty copy is left behind, so the caller has nothing to clean up after false.
  if (!ok) {
    (void)engine::Files::Delete(target);
    return false;
  }
  Log::Info(engine::Format("流复制验证成功，文件大小: {0} 字节", total));
  return true;
}

fs::path MapFileHandler::NewTempPath() {
  int64_t ticks = engine::WallClock::Ticks(engine::WallClock::NowLocal());
  const fs::path cache = engine::Paths::TemporaryCachePath();
  fs::path path;
  // The tick count moves on by one until a name is free. Nothing is reserved: a second call gets a
  // different name only once the first file exists, as it does when ProcessRoutine copies a stream
  // copy.
  do path = cache / ("temp_map_" + std::to_string(ticks++) + ".map");
  while (engine::Files::Exists(path));
  return path;
}

void MapFileHandler::SetPendingFile(const std::string& path) {
  pendingMapFile = path;
  Log::Info("设置待处理文件: " + path);
}

void MapFileHandler::ProcessPendingFile() {
  if (pendingMapFile.empty()) return;
  ProcessMapFile(pendingMapFile);
  pendingMapFile.clear();
}

void MapFileHandler::ShowNotification(const std::string& message, bool isSuccess) {
  if (engine::Text* text = notificationText.get()) {
    text->SetText(message);
    text->color = isSuccess ? kSuccessColor : kFailureColor;
  }
  if (engine::GameObject* box = mapImportNotification.get()) {
    box->SetActive(true);
    // A new message restarts the time, so the closing result is shown in full even if the
    // "importing" notice was about to go.
    hideAt_ = engine::Time::realtimeSinceStartup() + kNotificationSeconds;
  }
  if (main* menu = main::Instance) menu->Tip(message);
}

void MapFileHandler::HideNotification() {
  hideAt_ = -1;
  if (engine::GameObject* box = mapImportNotification.get()) box->SetActive(false);
}

void MapFileHandler::ProcessMapFile(const std::string& path) {
  if (isProcessingFile) return Log::Warning("正在处理其他文件，请稍后再试");
  if (path.empty()) return Log::Error("文件路径为空");
  // Checked before the extension, so a missing file is reported as missing whatever its name.
  if (!engine::Files::IsPlainFile(path)) {
    Log::Error("文件不存在: " + path);
    return ShowNotification("文件不存在或无法访问", false);
  }
  if (!EndsWith(path, MapDataSaver::kMapFileExtension, true)) {
    Log::Error("不支持的文件格式: " + path);
    return ShowNotification("不支持的文件格式，请选择.map文件", false);
  }
  Log::Info("开始处理地图文件: " + path);
  // Set before the routine starts, so a second file arriving in the frame it waits is turned away.
  isProcessingFile = true;
  ShowNotification("正在导入地图文件...", true);
  StartRoutine(ProcessRoutine(path));
}

// Ends a handed-over import: the temporary copies go, and whichever handler the menu has by then
// (the menu may have been loaded again meanwhile) tells the player.
void MapFileHandler::Finish(const std::string& message, bool isSuccess) {
  // The exchange empties the member first, so the same copy is not deleted twice.
  if (streamCopy_) DeleteTemp(*std::exchange(streamCopy_, std::nullopt));
  isProcessingFile = false;
  ShowNotification(message, isSuccess);
}

// The path is taken by value because the routine goes on after its caller has returned, when a
// referenced string may be cleared or gone. Waiting one frame first lets the notice appear before
// the checks and the copy, which run on the main thread.
engine::Routine MapFileHandler::ProcessRoutine(std::string path) {
  co_await engine::NextFrame();
  if (!ValidateMapFile(path)) {
    Finish("地图文件损坏或格式不正确", false);
    co_return;
  }
  const fs::path copy = NewTempPath();
  if (engine::Status copied = engine::Files::Copy(path, copy); !copied) {
    Log::Error("复制文件到临时位置失败: " + copied.error);
    Finish("无法处理地图文件", false);
    co_return;
  }
  Log::Info("文件已复制到临时位置: " + copy.string());
  // Shared between the replace question and the import's callback, both of which may run after
  // this routine has ended.
  auto cancelled = std::make_shared<bool>(false);
  // Without a MapManager the asker stays empty, which the import takes as no: a local map of the
  // same name is kept.
  MapDataSaver::ReplaceAsker asker;
  if (MapManager* library = MapManager::instance) asker = library->ReplaceQuestion(cancelled);
  // From here the callback owns the stream copy, so it is deleted even if this handler is gone by
  // then, and a later Finish cannot delete it during the import.
  std::optional<fs::path> streamCopy = std::exchange(streamCopy_, std::nullopt);
  MapDataSaver::ImportMapFromZip(
      copy,
      [copy, streamCopy, cancelled](std::optional<std::string> name) {
        DeleteTemp(copy);
        if (streamCopy) DeleteTemp(*streamCopy);
        // Looked up at this point and not captured, since the menu may have been loaded again
        // during the import. With no handler the files are still removed and the list refreshed;
        // only the message is dropped.
        MapFileHandler* handler = Instance;
        if (name) {
          Log::Info("地图导入成功: " + *name);
          if (MapManager* library = MapManager::instance) library->RefreshMapList();
        } else {
          Log::Error("地图导入失败");
        }
        if (!handler) return;
        handler->isProcessingFile = false;
        if (name) handler->ShowNotification("地图导入成功: " + *name, true);
        else if (*cancelled) handler->ShowNotification("已取消导入，保留现有地图", false);
        else handler->ShowNotification("地图导入失败，请检查文件格式", false);
      },
      asker);
}

bool MapFileHandler::ValidateMapFile(const fs::path& file) {
  const auto size = engine::Files::FileSize(file);
  Log::Info(engine::Format("验证文件: {0}, 大小: {1} 字节", file.string(), size ? *size : 0));
  if (!size || !engine::Files::IsPlainFile(file)) {
    Log::Warning("文件不存在: " + file.string());
    return false;
  }
  if (*size == 0) {
    Log::Warning("文件为空");
    return false;
  }
  if (*size < kMinFileBytes) {
    Log::Warning(engine::Format("文件太小，可能损坏: {0} 字节", *size));
    return false;
  }
  // Zero-filled, so bytes that a shorter file does not supply stay 0. Reaching the end early sets
  // the fail bit but not bad(), and so is no error here.
  std::vector<uint8_t> header(32, 0);
  {
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    if (in.bad()) {
      Log::Warning("验证文件时发生错误: 无法读取");
      return false;
    }
  }
  if (std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; })) {
    Log::Warning("文件头部全是0，文件可能损坏");
    return false;
  }
  std::string hex;
  for (uint8_t b : header) hex += engine::Format("{0:X2} ", static_cast<int>(b));
  // Each byte adds two digits and a space, 96 characters for 32 bytes; the last space is cut off.
  Log::Info("文件头部(十六进制): " + hex.substr(0, hex.size() - 1));
  // These four bytes open a zip's first local file header. The result is only logged: an
  // enciphered export does not start with them, so a file without them passes as well, and the
  // import decides whether it can be opened.
  const bool zip = header[0] == 0x50 && header[1] == 0x4B && header[2] == 0x03 && header[3] == 0x04;
  Log::Info(engine::Format("文件验证结果 - 大小: {0} 字节, 是Zip文件: {1}, 是加密文件: {2}", *size, zip, !zip));
  return true;
}
