// Map covers and free screenshots: the end of a frame, without the interface, scaled to
// `maxHeight` and cut to the middle square, written as a JPEG. With a map name the cover
// "<name>_screenshot.jpg" of the map's folder; without one "Screenshot_<yyyyMMdd_HHmmss>.jpg" in
// <persistent>/Screenshots. While framing, the square is shown over a darkened screen.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/wall_clock.h"
#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

class CameraScreenshot : public engine::Component {
 public:
  std::string mapName;  // empty: free screenshots
  engine::Ref<engine::Camera> targetCamera;  // unset: the frame's camera
  int maxHeight = 256;
  std::string screenshotFolder = "Screenshots";
  bool useHighQuality = false;
  int jpgQuality = 80;
  bool hideUI = true;
  std::vector<engine::Ref<engine::Canvas>> uiCanvases;  // empty: every canvas
  bool showReferenceLines = false;
  engine::Color referenceLineColor{1, 0, 0, 1};
  float referenceLineWidth = 2;
  bool showDarkOverlay = false;
  float overlayAlpha = 0.5f;
  engine::Event<std::string, bool> OnScreenshotComplete;  // (path, success); "" on failure

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Scaled to `target` high (bilinear, at pixel centres), the middle `target` columns kept; a
  // picture narrower than the square repeats its last column.
  static std::shared_ptr<engine::Texture2D> ResizeAndCropToSquare(const engine::Texture2D& source, int target);
  static int IntermediateWidth(int width, int height, int target);
  // The square of a W x H screen and the strips around it (empty ones left out), in pixels.
  struct Framing {
    engine::Rect square;
    std::vector<engine::Rect> strips;
  };
  static Framing FrameOf(int width, int height);
  static std::string FreeScreenshotName(const engine::LocalDateTime& t);  // "Screenshot_yyyyMMdd_HHmmss.jpg"

  // Where the next capture goes: nothing when the map's name fails the folder's name check.
  std::optional<std::filesystem::path> OutputPath() const;
  void CaptureScreenshotMethod1();
  bool isCapturing() const { return _isCapturing; }

  // The folder the next capture goes to: the map's folder, or the free screenshots' folder.
  std::optional<std::filesystem::path> GetScreenshotDirectory() const;
  // A map's cover when the file exists.
  static std::optional<std::filesystem::path> GetScreenshotForMap(const std::string& name);
  static bool HasScreenshotForMap(const std::string& name) { return GetScreenshotForMap(name).has_value(); }
  static bool DeleteScreenshotForMap(const std::string& name);
  // Every JPEG of the current folder, their total size, one deleted, all deleted (the count).
  std::vector<std::filesystem::path> GetAllScreenshots() const;
  std::uintmax_t GetScreenshotDirectorySize() const;
  static bool DeleteScreenshot(const std::filesystem::path& path);
  int ClearAllScreenshots();

  void SetMapName(const std::string& name);
  void SetMaxHeight(int height);
  void SetJpgQuality(int quality);
  void SetOverlayAlpha(float alpha);
  void SetReferenceLineWidth(float width);
  void SetShowDarkOverlay(bool show);
  void SetShowReferenceLines(bool show);

 private:
  engine::Routine Capture();
  std::vector<engine::Canvas*> HideCanvases();
  void EnsureFolder() const;
  void BuildFrame();
  void LayOutFrame();
  bool _isCapturing = false;
  engine::Ref<engine::GameObject> frame_;  // the overlay's and lines' canvas
};
