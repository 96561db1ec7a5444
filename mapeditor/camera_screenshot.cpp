/*
 * Captures the screen, scales and crops it to a square and saves it as a JPG, either as the cover
 * of the named map or under a time-based name. CaptureScreenshotMethod1 starts the Capture
 * routine, which hides canvases, waits for the end of the frame, encodes, writes and then reports
 * through tips and OnScreenshotComplete. Saving, listing and clearing take their folder from
 * OutputPath, so they follow mapName. Update separately draws a frame over the screen that marks
 * the square, and _isCapturing switches that frame off during a capture.
 */
#include "mapeditor/camera_screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "mapeditor/map_data_saver.h"
#include "ui/ui_control.h"

namespace {

void Tip(const std::string& text) {
  if (UiControl* ui = UiControl::Instance) ui->ShowTip(text);
}

}  // namespace

void CameraScreenshot::Awake() { EnsureFolder(); }

// The frame is a canvas of its own in the scene, so it is destroyed explicitly; frame_ is empty if
// it was never built.
void CameraScreenshot::OnDestroy() {
  if (engine::GameObject* f = frame_.get()) engine::Destroy(*f);
}

// Width of the picture once its height is scaled to target; height must be above 0. 1920x1080 with
// target 512 gives 910.2, so 910.
int CameraScreenshot::IntermediateWidth(int width, int height, int target) {
  const double scale = static_cast<double>(target) / height;
  return static_cast<int>(std::nearbyint(width * scale));  // the default rounding: half to even
}

std::shared_ptr<engine::Texture2D> CameraScreenshot::ResizeAndCropToSquare(const engine::Texture2D& source,
                                                                           int target) {
  const int w = source.width(), h = source.height();
  auto out = std::make_shared<engine::Texture2D>(target, target);
  if (w <= 0 || h <= 0 || target <= 0) return out;
  const double scale = static_cast<double>(target) / h;
  const int iw = IntermediateWidth(w, h, target);
  // Takes the same amount from both sides: (910 - 512) / 2 = 199 columns for 1920x1080 at 512. A
  // scaled picture narrower than the target gets 0.
  const int crop = std::max(0, (iw - target) / 2);
  const std::vector<uint8_t>& px = source.pixels();
  // Bilinear between the four nearest source pixels, indices clamped to the picture.
  auto sample = [&](double sx, double sy) {
    // Pixel centres lie at half units, so subtracting 0.5 turns a position into an index plus a
    // fraction.
    sx = std::clamp(sx - 0.5, 0.0, static_cast<double>(w - 1));
    sy = std::clamp(sy - 0.5, 0.0, static_cast<double>(h - 1));
    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = sx - x0, fy = sy - y0;
    float c[4];
    for (int k = 0; k < 4; ++k) {
      auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * w + x) * 4 + k] / 255.0; };
      const double top = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
      const double bottom = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
      c[k] = static_cast<float>(bottom * (1 - fy) + top * fy);
    }
    return engine::Color{c[0], c[1], c[2], c[3]};
  };
  for (int y = 0; y < target; ++y)
    for (int x = 0; x < target; ++x) {
      // Stops at the last column of the scaled picture, so a narrow one repeats its right edge.
      const int ix = std::min(crop + x, std::max(iw - 1, 0));
      // Maps the centre of the target pixel back to the source: for ix 199 at 1920x1080 and 512,
      // 199.5 / scale is 420.82, which sample() reads as column 420 with a fraction of 0.32.
      out->SetPixel(x, y, sample((ix + 0.5) / scale, (y + 0.5) / scale));
    }
  out->Apply();
  return out;
}

// Centres the largest square that fits the screen and lists the areas around it. 1920x1080 gives a
// square of 1080 at x 420 and two strips 420 wide; the other two have no height and are dropped.
// As the square fills the shorter side, at most two strips remain, and a square screen has none.
CameraScreenshot::Framing CameraScreenshot::FrameOf(int width, int height) {
  const float s = static_cast<float>(std::min(width, height));
  const float x0 = (width - s) / 2, y0 = (height - s) / 2;
  Framing f{engine::Rect(x0, y0, s, s), {}};
  const engine::Rect strips[] = {engine::Rect(0, 0, x0, static_cast<float>(height)),
                                 engine::Rect(x0 + s, 0, width - x0 - s, static_cast<float>(height)),
                                 engine::Rect(x0, 0, s, y0), engine::Rect(x0, y0 + s, s, height - y0 - s)};
  for (const engine::Rect& r : strips)
    if (r.width > 0 && r.height > 0) f.strips.push_back(r);
  return f;
}

std::string CameraScreenshot::FreeScreenshotName(const engine::LocalDateTime& t) {
  char text[64];
  // The zero-padded fields make the names sort by time, which the sort in GetAllScreenshots then
  // follows.
  std::snprintf(text, sizeof text, "Screenshot_%04d%02d%02d_%02d%02d%02d.jpg", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Without a map name each call reads the clock again, so a caller that needs one fixed name must
// keep the result, as Capture does. A map name refused by IsSafeMapName gives no path.
std::optional<std::filesystem::path> CameraScreenshot::OutputPath() const {
  if (mapName.empty())
    return engine::Paths::PersistentDataPath() / screenshotFolder / FreeScreenshotName(engine::WallClock::NowLocal());
  if (!MapDataSaver::IsSafeMapName(mapName)) return std::nullopt;
  return MapDataSaver::GetMapCoverPath(mapName);
}

std::optional<std::filesystem::path> CameraScreenshot::GetScreenshotDirectory() const {
  const std::optional<std::filesystem::path> path = OutputPath();
  if (!path) return std::nullopt;
  return path->parent_path();
}

std::optional<std::filesystem::path> CameraScreenshot::GetScreenshotForMap(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const auto cover = MapDataSaver::GetMapCoverPath(name);
  if (!cover) {
    engine::Log::Error("获取地图截图失败: " + name + ", 错误: 地图名称无效");
    return std::nullopt;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*cover, ec)) return std::nullopt;
  return *cover;
}

bool CameraScreenshot::DeleteScreenshotForMap(const std::string& name) {
  const std::optional<std::filesystem::path> cover = GetScreenshotForMap(name);
  if (!cover) {
    engine::Log::Info("地图 '" + name + "' 没有截图文件");
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::remove(*cover, ec)) {
    engine::Log::Error("删除地图截图失败: " + name + ", 错误: " + ec.message());
    return false;
  }
  engine::Log::Info("已删除地图 '" + name + "' 的截图");
  return true;
}

std::vector<std::filesystem::path> CameraScreenshot::GetAllScreenshots() const {
  std::vector<std::filesystem::path> out;
  const std::optional<std::filesystem::path> folder = GetScreenshotDirectory();
  std::error_code ec;
  if (!folder || !std::filesystem::is_directory(*folder, ec)) return out;
  // Looks at the folder itself, not at subfolders, and matches the extension exactly, so .JPG is
  // left out.
  for (const auto& entry : std::filesystem::directory_iterator(*folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".jpg") out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::uintmax_t CameraScreenshot::GetScreenshotDirectorySize() const {
  std::uintmax_t total = 0;
  for (const auto& path : GetAllScreenshots()) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // One unreadable size voids the whole sum: the result is 0, not a partial total.
    if (ec) {
      engine::Log::Error("获取目录大小失败: " + ec.message());
      return 0;
    }
    total += size;
  }
  return total;
}

bool CameraScreenshot::DeleteScreenshot(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  if (!std::filesystem::remove(path, ec)) {
    engine::Log::Error("删除截图失败: " + ec.message());
    return false;
  }
  engine::Log::Info("删除截图: " + path.string());
  return true;
}

// Removes the .jpg files that GetAllScreenshots finds in the current folder, whatever wrote them.
// A file that cannot be removed is logged and the loop goes on, so the count holds only real
// deletions.
int CameraScreenshot::ClearAllScreenshots() {
  int deleted = 0;
  for (const auto& path : GetAllScreenshots()) {
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) ++deleted;
    else engine::Log::Error("清空截图失败: " + ec.message());
  }
  engine::Log::Info(engine::Format("已删除 {0} 个截图文件", deleted));
  return deleted;
}

void CameraScreenshot::EnsureFolder() const {
  const std::optional<std::filesystem::path> path = OutputPath();
  if (!path) return;
  const std::filesystem::path folder = path->parent_path();
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  if (std::filesystem::create_directories(folder, ec)) engine::Log::Info("创建截图目录: " + folder.string());
}

// ---------------------------------------------------------------------------------------------
// Capture

void CameraScreenshot::CaptureScreenshotMethod1() {
  if (_isCapturing) {
    Tip("正在截图，请稍后再试");
    return;
  }
  // Set before the routine starts and cleared near its end, so calls in the frames between are
  // refused above.
  _isCapturing = true;
  StartRoutine(Capture());
}

// The canvases that were on go off; those already off are left as they are.
std::vector<engine::Canvas*> CameraScreenshot::HideCanvases() {
  std::vector<engine::Canvas*> hidden;
  if (!hideUI) return hidden;
  std::vector<engine::Canvas*> all;
  // An empty uiCanvases means the canvases found in the scene; otherwise only the listed ones that
  // still exist are used.
  if (uiCanvases.empty()) all = gameObject().scene().FindObjectsOfType<engine::Canvas>();
  for (const auto& ref : uiCanvases)
    if (engine::Canvas* c = ref.get()) all.push_back(c);
  for (engine::Canvas* c : all)
    if (c->enabled()) {
      c->SetEnabled(false);
      hidden.push_back(c);
    }
  return hidden;
}

engine::Routine CameraScreenshot::Capture() {
  // Held as Ref because a canvas can be destroyed during the wait; the loop that switches them
  // back on skips those.
  std::vector<engine::Ref<engine::Canvas>> hidden;
  for (engine::Canvas* c : HideCanvases()) hidden.emplace_back(*c);
  // Lets the frame finish without the hidden canvases before the screen is read.
  co_await engine::EndOfFrame();
  const std::shared_ptr<engine::Texture2D> shot = engine::ScreenCapture::CaptureScreenshotAsTexture();
  std::string error;
  std::optional<std::filesystem::path> path = OutputPath();
  std::vector<uint8_t> bytes;
  // An error text doubles as the failure flag: once it is set here nothing is written, yet the
  // canvases still come back on.
  if (!shot) error = "没有画面";
  else if (!path) error = "地图名称无效";
  else bytes = ResizeAndCropToSquare(*shot, maxHeight)->EncodeToJPG(jpgQuality);
  if (error.empty()) {
    EnsureFolder();
    // Written beside and moved over the old cover: a failed write leaves it.
    if (engine::Status s = engine::Files::WriteFileAtomic(*path, bytes); !s) error = s.error;
  }
  for (auto& ref : hidden)
    if (engine::Canvas* c = ref.get()) c->SetEnabled(true);
  // Cleared before the event fires, so a listener can start the next capture at once.
  _isCapturing = false;
  if (!error.empty()) {
    engine::Log::Error("截图失败: " + error);
    Tip("截图失败: " + error);
    Tip("地图封面保存失败");
    OnScreenshotComplete.Invoke(std::string(), false);
    co_return;
  }
  engine::Log::Info(engine::Format("截图已保存: {0} (尺寸: {1}x{2}, 大小: {3:F1}KB)", path->string(), maxHeight,
                                   maxHeight, bytes.size() / 1024.0));
  Tip("地图封面保存成功");
  OnScreenshotComplete.Invoke(path->string(), true);
}

// ---------------------------------------------------------------------------------------------
// Setters

void CameraScreenshot::SetMapName(const std::string& name) {
  mapName = name;
  EnsureFolder();
  engine::Log::Info("截图保存路径已更新为地图: " + name);
}

void CameraScreenshot::SetMaxHeight(int height) {
  maxHeight = height < 2 ? 1 : height;
  engine::Log::Info(engine::Format("截图最终尺寸已设置为: {0}x{1}", maxHeight, maxHeight));
}

void CameraScreenshot::SetJpgQuality(int quality) {
  jpgQuality = std::clamp(quality, 1, 100);
  engine::Log::Info(engine::Format("JPG压缩质量已设置为: {0}", jpgQuality));
}

void CameraScreenshot::SetOverlayAlpha(float alpha) {
  overlayAlpha = std::clamp(alpha, 0.0f, 1.0f);
  engine::Log::Info(engine::Format("遮盖透明度已设置为: {0}", overlayAlpha));
}

void CameraScreenshot::SetReferenceLineWidth(float width) { referenceLineWidth = std::max(width, 1.0f); }

void CameraScreenshot::SetShowDarkOverlay(bool show) {
  showDarkOverlay = show;
  engine::Log::Info(show ? "半透明黑色遮盖已显示" : "半透明黑色遮盖已隐藏");
}

void CameraScreenshot::SetShowReferenceLines(bool show) {
  showReferenceLines = show;
  engine::Log::Info(show ? "参考线已显示" : "参考线已隐藏");
}

// ---------------------------------------------------------------------------------------------
// Framing: four strips, four lines and the size label on a canvas of their own, placed by the
// screen's fractions so that the canvas scaler does not move them.

void CameraScreenshot::BuildFrame() {
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(gameObject().scene(), "ScreenshotFrame", 50);
  frame_ = canvas.gameObject();
  engine::Transform& root = canvas.transform();
  // LayOutFrame finds these children by name, so the names there and here must match. They take no
  // raycasts, so pointer input passes through them.
  for (int i = 0; i < 4; ++i) engine::UiFactory::CreateImage(root, "Strip" + std::to_string(i)).raycastTarget = false;
  for (int i = 0; i < 4; ++i) engine::UiFactory::CreateImage(root, "Line" + std::to_string(i)).raycastTarget = false;
  engine::Text& label = engine::UiFactory::CreateText(root, "SizeLabel", "", 18, engine::TextAnchor::UpperLeft);
  engine::UiFactory::Place(label.gameObject(), {10, -10}, {200, 20}, {0, 1}, {0, 1});
  label.raycastTarget = false;
}

void CameraScreenshot::Update() {
  // A capture hides the frame even when hideUI is off.
  const bool on = (showDarkOverlay || showReferenceLines) && !_isCapturing;
  if (!on) {
    if (engine::GameObject* f = frame_.get()) f->SetActive(false);
    return;
  }
  if (!frame_) BuildFrame();
  frame_->SetActive(true);
  LayOutFrame();
}

void CameraScreenshot::LayOutFrame() {
  // At least 1, as place() divides by both.
  const int w = std::max(engine::Screen::width(), 1), h = std::max(engine::Screen::height(), 1);
  const Framing f = FrameOf(w, h);
  engine::Transform& root = frame_->transform();
  // Turns a pixel rectangle into anchors with zero offsets. The left strip of 420 on a 1920x1080
  // screen gets anchors from 0,0 to 0.21875,1.
  auto place = [&](const char* name, engine::Rect r, engine::Color colour, bool shown) {
    engine::Transform* t = root.Find(name);
    if (!t) return;
    t->gameObject().SetActive(shown);
    auto& rt = engine::RectTransform::Ensure(t->gameObject());
    rt.SetAnchors({r.xMin() / w, r.yMin() / h}, {r.xMax() / w, r.yMax() / h});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    if (auto* image = t->gameObject().GetComponent<engine::Image>()) image->color = colour;
  };
  const engine::Color dark{0, 0, 0, overlayAlpha};
  for (size_t i = 0; i < 4; ++i) {
    const std::string name = "Strip" + std::to_string(i);
    // Strips past the end of the list are switched off, such as Strip2 and Strip3 at 1920x1080;
    // they get an empty Rect because f.strips[i] must not be read there.
    const bool shown = showDarkOverlay && i < f.strips.size();
    place(name.c_str(), shown ? f.strips[i] : engine::Rect(), dark, shown);
  }
  // The square's edges, each line across the whole screen.
  const float lw = referenceLineWidth, half = lw / 2;
  const engine::Rect s = f.square;
  // Each line is centred on its edge: a width of 2 at x 420 covers 419 to 421.
  const engine::Rect lines[] = {engine::Rect(s.xMin() - half, 0, lw, static_cast<float>(h)),
                                engine::Rect(s.xMax() - half, 0, lw, static_cast<float>(h)),
                                engine::Rect(0, s.yMin() - half, static_cast<float>(w), lw),
                                engine::Rect(0, s.yMax() - half, static_cast<float>(w), lw)};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "Line" + std::to_string(i);
    place(name.c_str(), lines[i], referenceLineColor, showReferenceLines);
  }
  // The label shows the square in screen pixels, not the saved size in maxHeight.
  if (engine::Transform* t = root.Find("SizeLabel"))
    if (auto* label = t->gameObject().GetComponent<engine::Text>())
      label->SetText(engine::Format("截图区域: {0}x{1}", static_cast<int>(s.width), static_cast<int>(s.height)));
}
