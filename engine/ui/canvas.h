// Canvases: the roots of widget trees.
//
// A screen-space overlay canvas covers the screen; its world space is screen pixels (origin
// bottom-left) and its root rectangle is the screen divided by the scale factor, so widgets are
// authored in reference units. Overlay canvases draw after the 3D view, lower `sortingOrder`
// first, then in creation order; inside a canvas, in hierarchy order (parents under children,
// earlier siblings under later ones). A world-space canvas sits in the 3D world (health bars) and
// is projected through its camera.
//
//   auto& go = scene.CreateObject("HUD");
//   auto& canvas = go.AddComponent<Canvas>();
//   auto& scaler = go.AddComponent<CanvasScaler>();   // 1920 x 1080 reference, match width
//   scaler.matchWidthOrHeight = 1;                     // match height instead
//   canvas.UpdateRoot();                               // or wait for the next canvas update
//
// An overlay canvas drives its object's transform and rectangle; a world-space one leaves them as
// placed (choose the mode before the next canvas update).
//
// Sections: Canvas, CanvasScaler, CanvasGroup, GraphicRaycaster.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

// ---------------------------------------------------------------------------------------------
// Canvas

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  RectTransform& rectTransform();
  bool isRootCanvas() const;
  Canvas* rootCanvas();
  float scaleFactor() const { return scaleFactor_; }
  // The camera a world-space canvas is seen through (ray tests and projection).
  const Camera* worldCamera() const { return worldCamera_.get(); }
  void SetWorldCamera(Camera* camera);

  // Drives the root rectangle of an overlay canvas from the screen and the scaler.
  void UpdateRoot();

  // The screen the overlay canvases cover, in pixels (the renderer's Screen: the window's
  // drawable size, or the headless frame). Setting it resizes every root canvas at once.
  static Vector2 screenSize();
  static void SetScreenSize(Vector2 size);

  // Every enabled root canvas, in drawing order (bottom first).
  static std::vector<Canvas*> RootCanvasesInOrder();
  // Root rectangles and pending layouts brought up to date, as before drawing.
  static void ForceUpdateCanvases();

 private:
  float scaleFactor_ = 1;
  Ref<Camera> worldCamera_;
};

// ---------------------------------------------------------------------------------------------
// CanvasScaler: the scale factor of an overlay canvas.

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1920, 1080};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 matches the width, 1 the height, between blends (in log space)
  float scaleFactor = 1;         // for ConstantPixelSize

  float ComputeScaleFactor(Vector2 screen) const;
};

// ---------------------------------------------------------------------------------------------
// CanvasGroup: alpha, interactivity and ray blocking for a whole subtree. Nested groups multiply
// (alpha) and combine (both flags must allow), unless a group ignores its parents.

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void OnEnable() override;
  void OnDisable() override;

  struct State {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  // The combined state of every enabled group at or above `t`.
  static State StateAt(const Transform& t);
};

// ---------------------------------------------------------------------------------------------
// GraphicRaycaster: canvases take pointer rays without one; a disabled one on a canvas stops them.

class GraphicRaycaster : public Component {};

}  // namespace engine
