/*
 * Turns a label's string and public settings into a cached layout, cached preferred sizes and
 * textured quads. Each cache keeps the key it was built from and is rebuilt when a fresh key
 * differs, so edits to public fields need no setter. Enabled labels also sit in one shared list,
 * which AnyLayoutInputChanged walks to notice such edits, while SetText marks the layout dirty
 * itself.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace engine {

namespace {

// Unordered, with one invariant: list[i]->watchSlot_ == i. Being a function static, it exists by
// the time the first label needs it.
std::vector<Text*>& Watched() {
  static std::vector<Text*> list;
  return list;
}

}  // namespace

void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  LayoutRebuilder::MarkDirty();
}

void Text::OnEnable() {
  Graphic::OnEnable();
  auto& list = Watched();
  if (watchSlot_ < 0) {
    watchSlot_ = static_cast<int>(list.size());
    list.push_back(this);
  }
  // The snapshot uses zero extents, as InputsChangedSinceCheck does, so resizing alone never
  // counts as a changed field.
  watched_ = CurrentKey({0, 0});
  LayoutRebuilder::MarkDirty();
}

void Text::OnDisable() {
  Graphic::OnDisable();
  auto& list = Watched();
  if (watchSlot_ >= 0) {
    // Swap-remove: thousands of labels come and go with a list.
    list[watchSlot_] = list.back();
    // For the last label back() is this label itself, so the reset to -1 must come after this
    // write.
    list[watchSlot_]->watchSlot_ = watchSlot_;
    list.pop_back();
    watchSlot_ = -1;
  }
  LayoutRebuilder::MarkDirty();
}

// Must cover whatever Settings passes on; a setting added there but not here would leave stale
// layouts in the caches.
Text::Key Text::CurrentKey(Vector2 extents) const {
  Key k;
  k.text = text_;
  k.fontSize = fontSize;
  k.font = font;
  k.lineSpacing = lineSpacing;
  k.alignment = static_cast<int>(alignment);
  k.hwrap = static_cast<int>(horizontalOverflow);
  k.vwrap = static_cast<int>(verticalOverflow);
  k.rich = supportRichText;
  k.extents = extents;
  return k;
}

// The colour is left out: untagged glyphs take the tint when drawn, so a new tint needs no new
// layout.
TextSettings Text::Settings(Vector2 extents) const {
  TextSettings s;
  s.font = font;
  s.fontSize = fontSize;
  s.lineSpacing = lineSpacing;
  s.alignment = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.richText = supportRichText;
  s.extents = extents;
  return s;
}

bool Text::InputsChangedSinceCheck() {
  // The text itself reports through SetText; here the public fields.
  Key now = CurrentKey({0, 0});
  now.text = watched_.text;
  if (now == watched_) return false;
  watched_ = now;
  return true;
}

bool Text::AnyLayoutInputChanged() {
  bool any = false;
  // The call stands left of the || so that it runs for every label and refreshes its snapshot.
  // Short-circuiting would report later labels' edits again on the next check.
  for (Text* t : Watched()) any = t->InputsChangedSinceCheck() || any;
  return any;
}

const TextLayout& Text::layout() {
  Vector2 extents = rectTransform().rect().size();
  Key k = CurrentKey(extents);
  if (!(k == layoutKey_)) {
    layout_ = LayoutText(text_, Settings(extents));
    layoutKey_ = std::move(k);
  }
  return layout_;
}

float Text::preferredWidth() const {
  Key k = CurrentKey({0, 0});
  // Alignment and vertical overflow cannot alter the width, so they are blanked to keep the cache
  // when they change.
  k.alignment = 0;
  k.vwrap = 0;
  if (!(k == widthKey_)) {
    TextSettings s = Settings({0, 0});
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    preferredWidth_ = LayoutText(text_, s).width;
    widthKey_ = std::move(k);
  }
  return preferredWidth_;
}

float Text::preferredHeight() const {
  // The height stays 0 in the key, so a change of height alone does not measure again.
  Vector2 extents(rectTransform().rect().width, 0);
  Key k = CurrentKey(extents);
  k.alignment = 0;
  k.vwrap = 0;
  if (!(k == heightKey_)) {
    TextSettings s = Settings(extents);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    preferredHeight_ = LayoutText(text_, s).height;
    heightKey_ = std::move(k);
  }
  return preferredHeight_;
}

float Text::GetPreferredWidth() const { return preferredWidth(); }
float Text::GetPreferredHeight() const { return preferredHeight(); }

void Text::PopulateMesh(UiMeshBuilder& mb, const Color& tint, float canvasScale) {
  Font* f = font ? font : Font::Default();
  if (!f || text_.empty()) return;
  const TextLayout& L = layout();
  Rect r = rectTransform().rect();
  const float page = static_cast<float>(GlyphAtlas::kPageSize);
  float scale = canvasScale > 0 ? canvasScale : 1;
  for (const LaidGlyph& g : L.glyphs) {
    if (g.c <= U' ' || g.c == 0x3000) continue;
    // Glyphs are rasterised at their size on screen: size 28 at scale 1.5 gives 42 pixels, and k =
    // 28 / 42 brings the bitmap's metrics back to canvas units. The minimum of 1 keeps that
    // division valid.
    int rasterSize = std::max(1, static_cast<int>(std::lround(g.size * scale)));
    const GlyphInfo* info = f->Rasterize(g.c, rasterSize);
    if (!info || info->page < 0) continue;
    float k = static_cast<float>(g.size) / rasterSize;
    float x0 = r.xMin() + g.x + info->bearingX * k;
    float top = r.yMax() - g.baseline + info->bearingY * k;
    Rect quad(x0, top - info->height * k, info->width * k, info->height * k);
    // Bitmap rows run top-down: the quad's bottom samples the glyph's last row.
    Rect uv(info->atlasRect.x / page, (info->atlasRect.y + info->atlasRect.height) / page, info->atlasRect.width / page,
            -info->atlasRect.height / page);
    // A tag's colour replaces the tint's but still fades with its alpha.
    Color c = g.tagged ? Color(g.color.r, g.color.g, g.color.b, g.color.a * tint.a) : tint;
    // Set per glyph, because one label's glyphs can lie on different atlas pages.
    mb.SetTexture(Font::atlas().PageTexture(info->page));
    mb.AddQuad(quad, uv, c, /*snap=*/true);
  }
}

}  // namespace engine
