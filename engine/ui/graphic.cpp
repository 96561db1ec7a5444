/*
 * Turns UI graphics into textured quads and triangles, and keeps the tint that fades over their
 * colour. While enabled, a graphic is registered on its object's RectTransform. PopulateMesh sets
 * a texture first and then emits geometry in local rectangle space, with y pointing up. Images
 * without a sprite texture use the font atlas's white spot, so every path draws textured geometry.
 * Image picks one of three routes by type: a single quad, a grid of up to nine cells, or a partial
 * fill that is either a cut quad or a fan of triangles.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"

namespace engine {

namespace {

// Local units that one sprite pixel takes, times the sprite's pixelsPerUnit: at 100 a pixel is one
// unit, at 50 it is two.
constexpr float kReferencePixelsPerUnit = 100;

// The rectangle has no size, so each vertex of a quad samples the same white point and the vertex
// colour comes through unchanged.
Rect WhiteUvRect() {
  Vector2 w = Font::atlas().WhiteUv();
  return {w.x, w.y, 0, 0};
}

// The UV of a local point, mapping `r` onto `uv`.
Vector2 UvAt(const Rect& r, const Rect& uv, Vector2 p) {
  // A rectangle without width or height maps to the low edge of `uv` instead of dividing by zero.
  float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
  float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
  return {uv.x + uv.width * fx, uv.y + uv.height * fy};
}

// Where the ray from `c` at `angle` (degrees) leaves `r`.
Vector2 BoundaryPoint(const Rect& r, Vector2 c, float angle) {
  float rad = angle * Mathf::Deg2Rad;
  Vector2 d(std::cos(rad), std::sin(rad));
  // Takes the nearest edge the ray heads for. Components within 1e-6 of zero are ignored: from a
  // centre on the left edge at 90 degrees, the cosine comes out near -4e-8, and testing the left
  // edge with it would give t = 0 and collapse the point onto the centre.
  float t = Mathf::Infinity;
  if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (r.xMin() - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (r.yMin() - c.y) / d.y);
  if (!std::isfinite(t)) t = 0;
  return c + d * t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Graphic

void Graphic::OnEnable() { RectTransform::Ensure(gameObject()).graphic_ = this; }

// Clears the link only if it still points here, so a graphic that registered later on the same
// object stays registered.
void Graphic::OnDisable() {
  if (auto* rt = gameObject().GetComponent<RectTransform>(); rt && rt->graphic_ == this) rt->graphic_ = nullptr;
}

void Graphic::OnDestroy() { OnDisable(); }

RectTransform& Graphic::rectTransform() { return RectTransform::Ensure(gameObject()); }

const RectTransform& Graphic::rectTransform() const { return RectTransform::Ensure(gameObject()); }

Canvas* Graphic::canvas() const { return rectTransform().canvas(); }

bool Graphic::HitTest(Vector2 localPoint) const { return rectTransform().rect().Contains(localPoint); }

// The fade begins at the tint showing now, so interrupting a running fade causes no jump. Both
// reads of tint() must come before the other fields are overwritten, as it computes from them.
// Without `useAlpha` the current alpha is kept.
void Graphic::CrossFadeColor(const Color& target, float duration, bool useAlpha) {
  Color to = useAlpha ? target : Color(target.r, target.g, target.b, tint().a);
  tintFrom_ = tint();
  tintTo_ = to;
  tintStart_ = Time::unscaledTime();
  tintDuration_ = duration > 0 ? duration : 0;
}

// Computed on demand from the clock, so nothing has to update it each frame. A 0.2 second fade
// read after 0.05 seconds is a quarter of the way; a zero duration gives the target at once.
Color Graphic::tint() const {
  if (tintDuration_ <= 0) return tintTo_;
  float t = static_cast<float>((Time::unscaledTime() - tintStart_) / tintDuration_);
  if (t >= 1) return tintTo_;
  return Color::Lerp(tintFrom_, tintTo_, t);
}

// ---------------------------------------------------------------------------------------------
// Sprite

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector4 border) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = rect;
  // Either side being zero or negative selects the whole texture.
  if ((rect.width <= 0 || rect.height <= 0) && s->texture) s->rect = Rect(0, 0, s->textureSize().x, s->textureSize().y);
  s->border = border;
  if (s->texture) s->name = s->texture->name;
  return s;
}

Vector2 Sprite::textureSize() const {
  return texture ? Vector2(static_cast<float>(texture->width()), static_cast<float>(texture->height())) : Vector2(0, 0);
}

Rect Sprite::UvRect() const {
  Vector2 ts = textureSize();
  // Without a texture size there is nothing to divide by, so the full UV square stands in.
  // Otherwise a rect of (16, 0, 32, 64) in a 64 x 64 texture gives (0.25, 0, 0.5, 1).
  if (ts.x <= 0 || ts.y <= 0) return {0, 0, 1, 1};
  return {rect.x / ts.x, rect.y / ts.y, rect.width / ts.x, rect.height / ts.y};
}

// ---------------------------------------------------------------------------------------------
// Image

Rect Image::DrawRect() const {
  // With preserveAspect, the largest rectangle of the sprite's ratio that fits, the spare room
  // shared out by the pivot. A 2:1 sprite in a 200 x 200 rectangle is 100 high, and a pivot y of
  // 0.5 raises it by 50.
  Rect r = rectTransform().rect();
  if (!preserveAspect || !sprite || sprite->rect.width <= 0 || sprite->rect.height <= 0 || r.height <= 0) return r;
  float spriteRatio = sprite->rect.width / sprite->rect.height, rectRatio = r.width / r.height;
  Vector2 pivot = rectTransform().pivot();
  if (spriteRatio > rectRatio) {
    float h = r.width / spriteRatio;
    return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
  }
  float w = r.height * spriteRatio;
  return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

void Image::PopulateMesh(UiMeshBuilder& mb, const Color& c, float) {
  mb.SetTexture(sprite && sprite->texture ? sprite->texture : Font::atlas().PageTexture(0));
  Rect r = DrawRect();
  switch (type) {
    case Type::Simple: Simple(mb, r, c); break;
    case Type::Sliced:
    // Gets the full rectangle, not DrawRect's, so preserveAspect has no effect here even when
    // Sliced falls back to Simple.
    case Type::Tiled: Sliced(mb, rectTransform().rect(), c); break;
    case Type::Filled: Filled(mb, r, c); break;
  }
}

void Image::Simple(UiMeshBuilder& mb, const Rect& r, const Color& c) {
  mb.AddQuad(r, sprite && sprite->texture ? sprite->UvRect() : WhiteUvRect(), c);
}

void Image::Sliced(UiMeshBuilder& mb, const Rect& r, const Color& c) {
  if (!sprite || !sprite->texture || sprite->border == Vector4(0, 0, 0, 0)) return Simple(mb, r, c);
  float unit = kReferencePixelsPerUnit / (sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : kReferencePixelsPerUnit);
  Vector4 b = sprite->border * unit;  // left, bottom, right, top in local units
  // A rectangle smaller than its borders shrinks them in proportion.
  float sx = b.x + b.z > r.width && b.x + b.z > 0 ? r.width / (b.x + b.z) : 1;
  // At height 20, borders of 16 and 16 scale by 20 / 32 = 0.625 to 10 each, leaving no middle row.
  float sy = b.y + b.w > r.height && b.y + b.w > 0 ? r.height / (b.y + b.w) : 1;
  float xs[4] = {r.xMin(), r.xMin() + b.x * sx, r.xMax() - b.z * sx, r.xMax()};
  float ys[4] = {r.yMin(), r.yMin() + b.y * sy, r.yMax() - b.w * sy, r.yMax()};
  Rect uv = sprite->UvRect();
  const Vector2 ts = sprite->textureSize();
  // The UV cuts use the border in texture pixels, without `unit` or the shrink factor, so a
  // shrunken corner still shows its whole piece of the picture.
  float us[4] = {uv.xMin(), uv.xMin() + sprite->border.x / ts.x, uv.xMax() - sprite->border.z / ts.x, uv.xMax()};
  float vs[4] = {uv.yMin(), uv.yMin() + sprite->border.y / ts.y, uv.yMax() - sprite->border.w / ts.y, uv.yMax()};
  for (int ix = 0; ix < 3; ++ix)
    for (int iy = 0; iy < 3; ++iy) {
      if (ix == 1 && iy == 1 && !fillCenter) continue;
      // Drops cells without area, such as those of a side with no border.
      if (xs[ix + 1] <= xs[ix] || ys[iy + 1] <= ys[iy]) continue;
      mb.AddQuad(Rect::MinMax(xs[ix], ys[iy], xs[ix + 1], ys[iy + 1]), Rect::MinMax(us[ix], vs[iy], us[ix + 1], vs[iy + 1]), c);
    }
}

void Image::Filled(UiMeshBuilder& mb, const Rect& r, const Color& c) {
  if (fillAmount_ <= 0) return;
  Rect uv = sprite && sprite->texture ? sprite->UvRect() : WhiteUvRect();
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Rect part = r;
    if (fillMethod == FillMethod::Horizontal) {
      part.width = r.width * fillAmount_;
      if (fillOrigin == 1) part.x = r.xMax() - part.width;
    } else {
      part.height = r.height * fillAmount_;
      if (fillOrigin == 1) part.y = r.yMax() - part.height;
    }
    // The UVs are cut along with the quad, so the fill uncovers the picture rather than squeezing
    // it: a quarter fill from the left shows the left quarter.
    Vector2 u0 = UvAt(r, uv, part.min()), u1 = UvAt(r, uv, part.max());
    mb.AddQuad(part, Rect::MinMax(u0.x, u0.y, u1.x, u1.y), c);
    return;
  }
  Radial(mb, r, uv, c);
}

void Image::Radial(UiMeshBuilder& mb, const Rect& r, const Rect& uv, const Color& c) {
  // Centre, start angle and full sweep of each radial method and origin; clockwise sweeps go to
  // smaller angles (y points up).
  Vector2 center = r.center();
  float start = 0, sweep = 360;
  // Wraps any origin into 0..3. The second modulo is needed because C++ keeps the sign of a
  // negative remainder: -1 becomes 3.
  int o = ((fillOrigin % 4) + 4) % 4;
  if (fillMethod == FillMethod::Radial360) {
    static constexpr float kStart[4] = {-90, 0, 90, 180};
    start = kStart[o];
  } else if (fillMethod == FillMethod::Radial180) {
    static constexpr float kStart[4] = {180, 90, 0, -90};
    const Vector2 kCenters[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
    center = kCenters[o];
    start = kStart[o];
    sweep = 180;
  } else {
    static constexpr float kStart[4] = {90, 0, -90, 180};
    const Vector2 kCorners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    center = kCorners[o];
    start = kStart[o];
    sweep = 90;
  }
  float dir = -1;
  if (!fillClockwise) {
    dir = 1;
    // Radial90 at origin 0 runs from 90 down to 0 clockwise; counter-clockwise it has to run from
    // 0 up to 90 to stay inside the rectangle.
    if (sweep < 360) start -= sweep;  // a partial sweep fills from its other end
  }
  float end = start + dir * sweep * fillAmount_;
  // Boundary points at the start, at every corner direction passed, and at the end.
  std::vector<float> angles{start};
  // Without the corners as stops, a triangle spanning one would cut straight across it.
  const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  float lo = std::min(start, end), hi = std::max(start, end);
  for (const Vector2& k : corners) {
    Vector2 d = k - center;
    // Radial90 is centred on a corner, which then has no direction of its own.
    if (glm::length(d) < 1e-4f) continue;
    float a = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
    // atan2 gives -180..180, but a sweep can leave that range: a full clockwise turn from -90 ends
    // at -450 and meets the corner at 45 as -315. The strict comparisons keep the two ends from
    // being added twice.
    for (float turn = -720; turn <= 720; turn += 360)
      if (a + turn > lo && a + turn < hi) angles.push_back(a + turn);
  }
  angles.push_back(end);
  std::sort(angles.begin(), angles.end());
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    Vector2 p[3] = {center, BoundaryPoint(r, center, angles[i]), BoundaryPoint(r, center, angles[i + 1])};
    Vector2 t[3] = {UvAt(r, uv, p[0]), UvAt(r, uv, p[1]), UvAt(r, uv, p[2])};
    mb.AddPolygon(p, t, 3, c);
  }
}

void Image::SetNativeSize() {
  if (!sprite) return;
  float unit = kReferencePixelsPerUnit / (sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : kReferencePixelsPerUnit);
  auto& rt = rectTransform();
  // Collapses the anchors onto the minimum anchor before setting the size. A 64 x 32 sprite at 50
  // pixels per unit becomes 128 x 64.
  rt.SetAnchorMax(rt.anchorMin());
  rt.SetSizeDelta(sprite->rect.size() * unit);
}

float Image::GetPreferredWidth() const {
  if (!sprite) return 0;
  return sprite->rect.width * kReferencePixelsPerUnit / (sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : kReferencePixelsPerUnit);
}

float Image::GetPreferredHeight() const {
  if (!sprite) return 0;
  return sprite->rect.height * kReferencePixelsPerUnit / (sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : kReferencePixelsPerUnit);
}

// ---------------------------------------------------------------------------------------------
// RawImage

void RawImage::PopulateMesh(UiMeshBuilder& mb, const Color& c, float) {
  if (texture) {
    mb.SetTexture(texture);
    mb.AddQuad(rectTransform().rect(), uvRect, c);
  } else {
    mb.SetTexture(Font::atlas().PageTexture(0));
    mb.AddQuad(rectTransform().rect(), WhiteUvRect(), c);
  }
}

void RawImage::SetNativeSize() {
  if (!texture) return;
  auto& rt = rectTransform();
  rt.SetAnchorMax(rt.anchorMin());
  // Counts only the part shown: a 256 pixel wide texture with a uvRect width of 0.5 becomes 128
  // wide.
  rt.SetSizeDelta({texture->width() * uvRect.width, texture->height() * uvRect.height});
}

}  // namespace engine
