// Drawn widgets: the Graphic base, sprites, Image and RawImage.
//
// A graphic draws its object's rectangle with its `color`, times a tint that selectables fade
// (pressed, disabled) and the alpha of the canvas groups above it. `raycastTarget` graphics are
// what pointer rays hit.
//
//   auto& bar = go.AddComponent<Image>();
//   bar.type = Image::Type::Filled;
//   bar.fillMethod = Image::FillMethod::Horizontal;
//   bar.SetFillAmount(0.25f);
//
// Sections: Graphic, Sprite, Image, RawImage.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_mesh.h"

namespace engine {

class Texture;
class Canvas;

// ---------------------------------------------------------------------------------------------
// Graphic

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  RectTransform& rectTransform();
  const RectTransform& rectTransform() const;
  Canvas* canvas() const;

  // Emits the graphic's polygons in local rectangle space; `tint` is color x tint x group alpha.
  virtual void PopulateMesh(UiMeshBuilder& mb, const Color& tint, float canvasScale) = 0;
  // Whether a point in local space counts as a hit (the rectangle, by default).
  virtual bool HitTest(Vector2 localPoint) const;
  virtual void SetNativeSize() {}

  // The selectable's tint, faded over `duration` seconds of unscaled time.
  void CrossFadeColor(const Color& target, float duration, bool useAlpha = true);
  Color tint() const;

 private:
  Color tintFrom_ = Color::white(), tintTo_ = Color::white();
  double tintStart_ = 0;
  float tintDuration_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Sprite: a rectangle of a texture, with a border for sliced drawing.

struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;                     // pixels of the texture the sprite covers (rows from the bottom)
  Vector4 border{0, 0, 0, 0};    // left, bottom, right, top, pixels
  float pixelsPerUnit = 100;
  std::string name;

  // The whole texture when `rect` is empty.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect = {},
                                        Vector4 border = {0, 0, 0, 0});
  Vector2 textureSize() const;
  Rect UvRect() const;
};

// ---------------------------------------------------------------------------------------------
// Image

class Image : public Graphic, public ILayoutElement {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360, Radial90, Radial180 };
  // Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; radial fills 0 bottom,
  // 1 right, 2 top, 3 left (Radial90 uses the corners: 0 bottom-left, 1 top-left, 2 top-right,
  // 3 bottom-right).

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  bool preserveAspect = false;
  bool fillCenter = true;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }

  void PopulateMesh(UiMeshBuilder& mb, const Color& tint, float canvasScale) override;
  void SetNativeSize() override;

  float GetMinWidth() const override { return 0; }
  float GetPreferredWidth() const override;
  float GetMinHeight() const override { return 0; }
  float GetPreferredHeight() const override;

 private:
  void Simple(UiMeshBuilder& mb, const Rect& r, const Color& c);
  void Sliced(UiMeshBuilder& mb, const Rect& r, const Color& c);
  void Filled(UiMeshBuilder& mb, const Rect& r, const Color& c);
  void Radial(UiMeshBuilder& mb, const Rect& r, const Rect& uv, const Color& c);
  Rect DrawRect() const;
  float fillAmount_ = 1.0f;
};

// ---------------------------------------------------------------------------------------------
// RawImage: a whole texture (a map cover, a render target), with a UV rectangle.

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};

  void PopulateMesh(UiMeshBuilder& mb, const Color& tint, float canvasScale) override;
  void SetNativeSize() override;
};

}  // namespace engine
