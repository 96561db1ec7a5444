/*
 * Fills one list row from a MapData and keeps its picture in step with that map. SetMapData stores
 * the map, writes the labels and asks for the local cover; the read joins a queue shared by the
 * rows, which at most two worker jobs drain, and the finished picture is posted back to the main
 * thread. Each read carries a number, and the row takes just the answer whose number it still
 * waits for. A server cover takes another path: a routine downloads, decodes and shows it, then
 * writes it to the online cover cache.
 */
#include "mapeditor/map_list_item_ui.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/files.h"
#include "engine/platform/web.h"
#include "engine/platform/worker.h"
#include "engine/render/render.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_manager.h"

using engine::Log;
using CoverResult = engine::Result<std::shared_ptr<engine::Texture2D>>;

// The byte limit is tested here as well as in ReadCoverPicture, because LoadCoverFromServer hands
// over bytes that never went through that file read. The picture's side limit is left to Decode.
CoverResult DecodeCoverPicture(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > MapManager::maxCoverFileBytes) return CoverResult::Fail("封面文件过大");
  auto decoded = engine::Texture2D::Decode(bytes, MapManager::maxCoverSide);
  if (!decoded) return decoded;
  (*decoded)->wrapMode = engine::TextureWrapMode::Clamp;
  (*decoded)->filterMode = engine::FilterMode::Bilinear;
  return decoded;
}

CoverResult ReadCoverPicture(const std::filesystem::path& file) {
  auto bytes = engine::Files::ReadAllBytes(file, MapManager::maxCoverFileBytes);
  if (!bytes) return CoverResult::Fail(bytes.error());
  return DecodeCoverPicture(*bytes);
}

void MapListItemUI::Start() {
  if (engine::Button* b = clickButton.get()) b->onClick.AddListener(*this, [this] { OnClick(); });
  if (!isSelected && !isHighlight) SetBackgroundColor(normalColor);
}

// Read numbers start at 1, so a pendingCover_ of 0 matches no late answer. The image widget's
// reference is dropped together with the row's own, or the widget would keep the texture alive.
void MapListItemUI::OnDestroy() {
  pendingCover_ = 0;
  if (engine::RawImage* image = coverImage.get()) image->texture.reset();
  coverTexture.reset();
}

void MapListItemUI::SetMapData(const MapData& map, bool isOnline, const std::string& userId) {
  // With the name unchanged the texture is kept, and LoadMapCover shows it again without reading
  // the file.
  if (mapData && mapData->mapName != map.mapName) coverTexture.reset();  // another map's picture
  mapData = map;
  isOnlineMap = isOnline;
  currentUserId = userId;
  UpdateUI();
  LoadMapCover();
  if (engine::Text* count = downloadCountText.get()) count->gameObject().SetActive(isOnline);
}

void MapListItemUI::UpdateUI() {
  if (!mapData) return;
  const MapData& m = *mapData;
  // Labels are optional: one that is not wired is skipped, so differently built rows can share
  // this code.
  auto set = [](const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->SetText(text);
  };
  set(mapNameText, m.mapName);
  set(mapModeText, m.mapMode);
  set(authorNameText, m.authorName);
  set(fileSizeText, m.fileSize);
  set(createTimeText, m.createTime);
  set(downloadCountText, engine::Format("下载: {0}", m.downloadCount));
  if (engine::Text* open = isPublicText.get()) {
    open->SetText(m.isPublic ? "可结算" : "不可结算");
    open->color = m.isPublic ? kPublicColor : kPrivateColor;
  }
  if (engine::RawImage* level = levelBackgroundImage.get()) level->color = level1Color;
  if (engine::Button* b = clickButton.get()) b->SetInteractable(true);
}

// Keeps picture and icon opposite: a null picture hides the image and brings up the icon, where
// those widgets are wired.
void MapListItemUI::ShowCover(const std::shared_ptr<engine::Texture2D>& picture) {
  if (engine::RawImage* image = coverImage.get()) {
    image->texture = picture;
    image->gameObject().SetActive(picture != nullptr);
  }
  if (engine::GameObject* icon = noCoverIcon.get()) icon->SetActive(picture == nullptr);
}

void MapListItemUI::LoadMapCover() {
  if (!mapData) return;
  if (coverTexture) return ShowCover(coverTexture);
  const auto path = MapDataSaver::GetLocalCoverPath(mapData->mapName);
  if (!path || !engine::Files::IsPlainFile(*path)) {
    // Gives up a read still running for the row's previous map; otherwise its picture would land
    // on a row whose map has no cover.
    pendingCover_ = 0;
    return ShowCover(nullptr);
  }
  SetCoverFromFile(*path);
}

void MapListItemUI::RefreshCover() {
  if (mapData) LoadMapCover();
}

namespace {

// Row covers are read by two worker jobs that drain one queue: a list of 500 rows then costs the
// main thread 500 short pushes, not 500 pool wake-ups fighting the workers for the pool's lock.
constexpr int kCoverReaders = 2;

// The mutex guards both fields. The variable readers counts the drain jobs queued or running, and
// stays between 0 and kCoverReaders.
struct CoverQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> reads;
  int readers = 0;
};

CoverQueue& Covers() {
  static CoverQueue queue;
  return queue;
}

void DrainCovers() {
  CoverQueue& q = Covers();
  for (;;) {
    std::function<void()> read;
    {
      std::lock_guard lock(q.mutex);
      // The count drops under the same lock that found the queue empty. Dropped later, a push in
      // between could still see two readers, start none, and leave its read lying in the queue.
      if (q.reads.empty()) {
        --q.readers;
        return;
      }
      read = std::move(q.reads.front());
      q.reads.pop_front();
    }
    // Runs outside the lock, so a slow decode holds up neither the other reader nor the thread
    // that pushes.
    read();
  }
}

// Starts a job only while fewer than two exist. Three quick pushes start two jobs, and the third
// read waits for whichever is free first.
void QueueCoverRead(std::function<void()> read) {
  CoverQueue& q = Covers();
  bool start = false;
  {
    std::lock_guard lock(q.mutex);
    q.reads.push_back(std::move(read));
    if (q.readers < kCoverReaders) {
      ++q.readers;
      start = true;
    }
  }
  if (start) engine::Workers::Enqueue(DrainCovers);
}

// A row's picture: decoded within the limits, then scaled down to what a row shows.
CoverResult ReadRowCover(const std::filesystem::path& file) {
  CoverResult picture = ReadCoverPicture(file);
  if (!picture) return picture;
  const engine::Texture2D& full = **picture;
  const int side = std::max(full.width(), full.height());
  if (side <= MapListItemUI::kMaxRowCoverSide) return picture;
  // The longer side becomes 128 and the other follows in proportion: 512x256 gives 128x64. Integer
  // division could turn a thin picture's short side into 0 (1000x3 gives 384 / 1000), hence the
  // minimum of 1.
  return CoverResult(full.Scaled(std::max(1, full.width() * MapListItemUI::kMaxRowCoverSide / side),
                                 std::max(1, full.height() * MapListItemUI::kMaxRowCoverSide / side)));
}

}  // namespace

// The icon stands until the worker's picture arrives; a newer read or the row's end drops it.
void MapListItemUI::SetCoverFromFile(const std::filesystem::path& file) {
  ShowCover(nullptr);
  // A fresh number for each read makes answers to earlier ones stale, even when they finish later.
  const uint64_t read = pendingCover_ = ++nextRead_;
  engine::Ref<MapListItemUI> self = *this;
  std::function<void(CoverResult)> attach = [self, read](CoverResult r) {
    // Runs on the main thread. The row may be destroyed by now, so the reference is tested before
    // the number is read through it.
    if (!self || self->pendingCover_ != read) return;
    self->pendingCover_ = 0;
    if (!r) {
      Log::Warning("加载地图封面失败: " + r.error());
      return;
    }
    self->coverTexture = *r;
    self->ShowCover(self->coverTexture);
  };
  // The job captures the path by value and only passes attach along, so the worker itself never
  // touches the row.
  QueueCoverRead([file, attach = std::move(attach)]() mutable {
    CoverResult picture = ReadRowCover(file);
    engine::MainThread::Post([attach = std::move(attach), picture = std::move(picture)]() mutable {
      attach(std::move(picture));
    });
  });
}

engine::Routine MapListItemUI::LoadCoverFromServer(std::string url) {
  Log::Info("开始从服务器加载封面: " + url);
  engine::WebRequest request = engine::WebRequest::Get(url, 30);
  request.maxResponseBytes = MapManager::maxCoverFileBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    ShowCover(nullptr);
    co_return;
  }
  // The task is made outside the co_await: a capturing lambda inside that expression is freed twice
  // by the compiler's coroutine lowering.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(reply.data));
  auto decoding = engine::RunOnWorker([bytes] { return DecodeCoverPicture(*bytes); });
  auto decoded = co_await decoding;
  // Two results are nested here: the outer one for the worker run, the inner one for the decoding.
  if (!decoded || !*decoded) {
    ShowCover(nullptr);
    co_return;
  }
  const std::shared_ptr<engine::Texture2D> picture = **decoded;
  ShowCover(picture);
  if (!mapData) co_return;
  // No co_await follows, so mapData cannot be replaced between here and the end, and this
  // reference stays valid.
  const std::string& name = mapData->mapName;
  const auto path = MapDataSaver::GetOnlineCoverPath(name);  // refused for a name that is no folder name
  if (!path) {
    Log::Warning("[封面缓存] 缓存在线封面失败: 地图名称无效");
    co_return;
  }
  engine::Status written = engine::Status::Ok();
  if (!engine::Files::Exists(path->parent_path())) {
    Log::Info("[封面缓存] 创建目录: " + path->parent_path().string());
    written = engine::Files::CreateDirectories(path->parent_path());
  }
  Log::Info("[封面缓存] 写入图片: " + path->string());
  if (written) written = engine::Files::WriteFileAtomic(*path, picture->EncodeToJPG());
  if (!written) {
    Log::Warning("[封面缓存] 缓存在线封面失败: " + written.error);
    co_return;
  }
  // The stamp is written after the picture, so a failed picture write leaves no new stamp vouching
  // for it.
  const int64_t stamp = mapData->coverUpdateTimestamp;
  if (stamp > 0) {
    Log::Info(engine::Format("[封面缓存] 写入时间戳: {0}", stamp));
    if (!MapDataSaver::SaveOnlineCoverTimestamp(name, stamp)) Log::Warning("[封面缓存] 缓存在线封面失败: 时间戳");
  }
  Log::Info(engine::Format("[封面缓存] 已缓存在线封面到本地: {0}, 时间戳: {1}", path->string(), stamp));
}

void MapListItemUI::SetSelected(bool selected) {
  isSelected = selected;
  SetBackgroundColor(selected ? selectedColor : normalColor);
}

void MapListItemUI::SetHighlight(bool highlight) {
  isHighlight = highlight;
  // Off, a selected entry goes back to its selected colour.
  SetBackgroundColor(highlight ? highlightColor : isSelected ? selectedColor : normalColor);
}

void MapListItemUI::OnPointerEnter(engine::PointerEventData&) {
  if (!isSelected) SetBackgroundColor(hoverColor);
}

void MapListItemUI::OnPointerExit(engine::PointerEventData&) {
  if (!isSelected) SetBackgroundColor(normalColor);
}

void MapListItemUI::OnClick() {
  if (mapData) OnMapClicked(*mapData);
}

void MapListItemUI::OnDelete() {
  if (mapData) OnMapDeleted(*mapData);
}

void MapListItemUI::SetInteractable(bool on) {
  if (engine::Button* b = clickButton.get()) b->SetInteractable(on);
}

void MapListItemUI::SetBackgroundColor(const engine::Color& color) {
  if (engine::Image* bg = backgroundImage.get()) bg->color = color;
}
