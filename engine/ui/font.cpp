/*
 * Turns characters into measured, rasterized glyphs packed in one shared atlas, and converts text
 * between UTF-8 and code points. Advance and Rasterize both go through Entry, which caches a
 * record per character and size, and they pass characters the face lacks to the fallback.
 * Rasterize copies FreeType's coverage into a page through Insert; SyncTextures later hands
 * changed pages to their textures. Clearing the atlas bumps a generation number, which tells each
 * font to forget its stored positions.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace engine {

namespace {

constexpr int kWhiteBlock = 4;                       // pixels square, at the origin of page 0
constexpr uintmax_t kMaxFontFileBytes = 64u << 20;   // a font file bigger than this is refused
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 512;

// Starts FreeType on the first call only. A failed start is remembered as null and not tried
// again.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      Log::Error("FreeType could not start");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

// Size in the high 32 bits, code point in the low 32: U+5F00 at 28 pixels gives 0x1C00005F00, so
// no two pairs collide.
uint64_t Key(char32_t c, int size) { return (static_cast<uint64_t>(size) << 32) | static_cast<uint64_t>(c); }

int ClampSize(int s) { return std::clamp(s, kMinPixelSize, kMaxPixelSize); }

void WarnMissing(char32_t c) {
  static std::set<char32_t> warned;
  if (warned.insert(c).second)
    Log::Warning("no font has the character U+" + fmt::format("{:04X}", static_cast<uint32_t>(c)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GlyphAtlas

GlyphAtlas::GlyphAtlas() { Clear(); }

GlyphAtlas::Page& GlyphAtlas::AddPage() {
  auto p = std::make_unique<Page>();
  p->rgba.assign(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
  // RGB is white even where alpha is 0, so bilinear filtering at glyph edges blends no dark fringe
  // into the text.
  for (size_t i = 0; i < p->rgba.size(); i += 4) p->rgba[i] = p->rgba[i + 1] = p->rgba[i + 2] = 255;
  p->dirtyMinY = 0;
  p->dirtyMaxY = kPageSize;
  pages_.push_back(std::move(p));
  return *pages_.back();
}

void GlyphAtlas::Clear() {
  pages_.clear();
  // Textures outlive their pages, so shared pointers held elsewhere keep working. The cast holds
  // because PageTexture stores only Texture2D objects.
  for (auto& t : textures_) static_cast<Texture2D&>(*t).Fill(Color::clear());
  ++generation_;
  Page& first = AddPage();
  for (int y = 0; y < kWhiteBlock; ++y)
    for (int x = 0; x < kWhiteBlock; ++x) first.rgba[(static_cast<size_t>(y) * kPageSize + x) * 4 + 3] = 255;
  // The first shelf starts right of the white block, at x = 4 + 1 = 5, so glyphs cannot overwrite
  // it.
  first.shelfX = kWhiteBlock + kPadding;
  first.shelfHeight = kWhiteBlock;
}

const std::shared_ptr<Texture>& GlyphAtlas::PageTexture(int page) {
  page = std::clamp(page, 0, kMaxPages - 1);
  // Fills the list up to this index so that textures_[i] matches pages_[i]. The returned reference
  // points into the vector; adding a texture later can invalidate it.
  while (static_cast<int>(textures_.size()) <= page) {
    auto t = std::make_shared<Texture2D>(kPageSize, kPageSize);
    t->name = "UI glyph atlas " + std::to_string(textures_.size());
    t->wrapMode = TextureWrapMode::Clamp;
    t->filterMode = FilterMode::Bilinear;
    t->Fill(Color::clear());
    textures_.push_back(std::move(t));
  }
  return textures_[page];
}

void GlyphAtlas::SyncTextures() {
  if (Graphics::isNull()) return;
  for (int i = 0; i < pageCount(); ++i) {
    Page& p = *pages_[i];
    // The range only decides whether to upload; the whole page image is then handed over, not just
    // those rows.
    if (p.dirtyMinY >= p.dirtyMaxY) continue;
    static_cast<Texture2D&>(*PageTexture(i)).SetPixels32(p.rgba);
    p.dirtyMinY = p.dirtyMaxY = 0;
  }
}

Vector2 GlyphAtlas::WhiteUv() const {
  // The centre of the block, 2 / 1024, keeps filtered samples inside white texels.
  float c = (kWhiteBlock * 0.5f) / kPageSize;
  return {c, c};
}

// Packs glyphs left to right on shelves, each as tall as its tallest glyph. With shelfX at 1000, a
// glyph 30 wide needs 1031 > 1024, so it opens a new shelf at x = 0.
bool GlyphAtlas::InsertInto(Page& p, int w, int h, int& x, int& y) {
  if (p.full) return false;
  if (p.shelfX + w + kPadding > kPageSize) {
    p.shelfY += p.shelfHeight + kPadding;
    p.shelfX = 0;
    p.shelfHeight = 0;
  }
  if (p.shelfY + h + kPadding > kPageSize) {
    // One glyph too tall for the remaining rows closes the page, even to shorter ones, until Clear
    // replaces it.
    p.full = true;
    return false;
  }
  x = p.shelfX;
  y = p.shelfY;
  p.shelfX += w + kPadding;
  p.shelfHeight = std::max(p.shelfHeight, h);
  return true;
}

bool GlyphAtlas::Insert(int w, int h, const uint8_t* coverage, int pitch, int& pageIndex, Rect& pixelRect) {
  if (w <= 0 || h <= 0 || w > kPageSize - kPadding || h > kPageSize - kPadding) return false;
  int x = 0, y = 0;
  pageIndex = -1;
  for (int i = 0; i < pageCount(); ++i)
    if (InsertInto(*pages_[i], w, h, x, y)) { pageIndex = i; break; }
  if (pageIndex < 0) {
    if (pageCount() >= kMaxPages) return false;
    AddPage();
    pageIndex = pageCount() - 1;
    if (!InsertInto(*pages_.back(), w, h, x, y)) return false;
  }
  Page& p = *pages_[pageIndex];
  for (int row = 0; row < h; ++row) {
    // Source rows lie pitch bytes apart, which may exceed w. Only alpha is written, since the page
    // is already white.
    const uint8_t* src = coverage + static_cast<ptrdiff_t>(row) * pitch;
    uint8_t* dst = &p.rgba[(static_cast<size_t>(y + row) * kPageSize + x) * 4];
    for (int col = 0; col < w; ++col) dst[col * 4 + 3] = src[col];
  }
  // An empty range is replaced, not merged, because its 0 would pull the minimum to the top row.
  // Otherwise 5..12 joined with 10..30 becomes 5..30.
  if (p.dirtyMinY >= p.dirtyMaxY) {
    p.dirtyMinY = y;
    p.dirtyMaxY = y + h;
  } else {
    p.dirtyMinY = std::min(p.dirtyMinY, y);
    p.dirtyMaxY = std::max(p.dirtyMaxY, y + h);
  }
  pixelRect = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Font

struct Font::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {
  if (face_->face->family_name) family_ = face_->face->family_name;
}

Font::~Font() = default;

Result<std::unique_ptr<Font>> Font::Load(const std::filesystem::path& path) {
  std::error_code ec;
  auto bytes = std::filesystem::file_size(path, ec);
  if (ec) return Result<std::unique_ptr<Font>>::Fail("font file not found: " + path.string());
  if (bytes == 0 || bytes > kMaxFontFileBytes) return Result<std::unique_ptr<Font>>::Fail("font file size refused: " + path.string());
  FT_Library lib = Library();
  if (!lib) return Result<std::unique_ptr<Font>>::Fail("FreeType is not available");
  auto face = std::make_unique<Face>();
  if (FT_New_Face(lib, path.c_str(), 0, &face->face) != 0 || !face->face)
    return Result<std::unique_ptr<Font>>::Fail("not a font file: " + path.string());
  if (!FT_IS_SCALABLE(face->face)) return Result<std::unique_ptr<Font>>::Fail("not a scalable font: " + path.string());
  FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
  return std::unique_ptr<Font>(new Font(std::move(face)));
}

namespace {
struct DefaultFonts {
  std::unique_ptr<Font> primary, system;
  bool tried = false;
};
DefaultFonts& Defaults() {
  static DefaultFonts d;
  return d;
}
}  // namespace

Font* Font::Default() {
  DefaultFonts& d = Defaults();
  if (d.tried) return d.primary ? d.primary.get() : d.system.get();
  // Set before loading, so a failed load is not repeated on later calls; ResetDefault allows
  // another try.
  d.tried = true;
  auto file = FontSettings::Resolve();
  if (auto f = Load(file)) {
    d.primary = std::move(f.value());
  } else {
    Log::Error("cannot load the UI font: " + f.error());
  }
  // The system CJK font stands behind a game font for characters it lacks.
  if (file != FontSettings::kSystemCjkFont) {
    if (auto s = Load(FontSettings::kSystemCjkFont)) d.system = std::move(s.value());
    // SetFallback keeps a raw pointer. It stays valid because DefaultFonts owns both fonts and
    // ResetDefault drops them together.
    if (d.primary && d.system) d.primary->SetFallback(d.system.get());
  }
  return d.primary ? d.primary.get() : d.system.get();
}

// Pointers obtained from Default() dangle after this, so callers must fetch the font again.
void Font::ResetDefault() {
  DefaultFonts& d = Defaults();
  d.primary.reset();
  d.system.reset();
  d.tried = false;
}

GlyphAtlas& Font::atlas() {
  // Never destroyed: its textures would be released after the renderer's statics are gone.
  static GlyphAtlas* a = new GlyphAtlas;
  return *a;
}

bool Font::SetSize(int pixelSize) {
  if (currentSize_ == pixelSize) return true;
  if (FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  currentSize_ = pixelSize;
  return true;
}

bool Font::HasGlyph(char32_t c) const {
  if (FT_Get_Char_Index(face_->face, c) != 0) return true;
  // The fallback chain must not loop, or a character missing from all its fonts would recurse
  // without end.
  return fallback_ && fallback_->HasGlyph(c);
}

// Finds or creates the record for one character and size. Here present covers this face alone;
// callers consult the fallback. The returned reference survives map growth, as unordered_map does
// not move its elements.
GlyphInfo& Font::Entry(char32_t c, int pixelSize) {
  if (atlasGeneration_ != atlas().generation()) {
    // The atlas was cleared since the last call, perhaps through another font: positions are void,
    // but advances still hold.
    for (auto& [k, g] : glyphs_) g.rasterized = false;
    atlasGeneration_ = atlas().generation();
  }
  auto [it, inserted] = glyphs_.try_emplace(Key(c, pixelSize));
  GlyphInfo& g = it->second;
  if (!inserted) return g;
  FT_UInt index = FT_Get_Char_Index(face_->face, c);
  if (index == 0) {
    g.present = false;
    if (!(fallback_ && fallback_->HasGlyph(c)) && c > U' ') WarnMissing(c);
    // Half the size stands in as the width: 14 at 28 pixels.
    g.advance = pixelSize * 0.5f;
    return g;
  }
  g.present = true;
  // linearHoriAdvance is in 16.16 fixed point, so 950272 / 65536 = 14.5 pixels, with the fraction
  // kept.
  if (SetSize(pixelSize) && FT_Load_Glyph(face_->face, index, FT_LOAD_DEFAULT) == 0)
    g.advance = static_cast<float>(face_->face->glyph->linearHoriAdvance) / 65536.0f;
  return g;
}

float Font::Advance(char32_t c, int pixelSize) {
  pixelSize = ClampSize(pixelSize);
  GlyphInfo& g = Entry(c, pixelSize);
  if (!g.present && fallback_ && fallback_->HasGlyph(c)) return fallback_->Advance(c, pixelSize);
  return g.advance;
}

float Font::Ascender(int pixelSize) const {
  const FT_Face f = face_->face;
  return static_cast<float>(f->ascender) * pixelSize / f->units_per_EM;
}

float Font::Descender(int pixelSize) const {
  const FT_Face f = face_->face;
  // FreeType gives depths below the baseline as negative, hence the sign flip: -200 in a 1000-unit
  // em at size 20 yields 4.
  return -static_cast<float>(f->descender) * pixelSize / f->units_per_EM;
}

float Font::LineHeight(int pixelSize) const {
  const FT_Face f = face_->face;
  return static_cast<float>(f->height) * pixelSize / f->units_per_EM;
}

// A returned record whose page is -1 has nothing to draw. Null means the atlas was just cleared,
// so positions taken earlier, for other glyphs too, are stale.
const GlyphInfo* Font::Rasterize(char32_t c, int pixelSize) {
  pixelSize = ClampSize(pixelSize);
  GlyphInfo& g = Entry(c, pixelSize);
  if (!g.present) return fallback_ && fallback_->HasGlyph(c) ? fallback_->Rasterize(c, pixelSize) : &g;
  if (g.rasterized) return &g;
  FT_UInt index = FT_Get_Char_Index(face_->face, c);
  if (!SetSize(pixelSize) || FT_Load_Glyph(face_->face, index, FT_LOAD_RENDER) != 0) return &g;
  FT_GlyphSlot slot = face_->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.bearingX = static_cast<float>(slot->bitmap_left);
  g.bearingY = static_cast<float>(slot->bitmap_top);
  g.width = static_cast<float>(bm.width);
  g.height = static_cast<float>(bm.rows);
  g.page = -1;
  // Set before the blank check so that a space, which has metrics but no pixels, is not rendered
  // again.
  g.rasterized = true;
  if (bm.width == 0 || bm.rows == 0) return &g;  // a space
  // Insert reads one coverage byte per pixel with rows running downwards, so other bitmap layouts
  // stay without a page.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch <= 0) return &g;
  int page = -1;
  Rect r;
  // The pixels must be copied now, because the face's next glyph load reuses the slot's buffer.
  if (!atlas().Insert(static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.buffer, bm.pitch, page, r)) {
    // Every page is full: start over; texts rebuild their glyphs on the next frame.
    Log::Warning("UI glyph atlas full: clearing it");
    atlas().Clear();
    g.rasterized = false;
    return nullptr;
  }
  g.page = page;
  g.atlasRect = r;
  return &g;
}

// ---------------------------------------------------------------------------------------------
// FontSettings and UTF-8

std::filesystem::path FontSettings::Resolve() {
  if (!fontFile.empty()) return fontFile;
  std::error_code ec;
  auto dir = Paths::AssetsPath() / kAssetsFontFolder;
  std::vector<std::filesystem::path> found;
  if (std::filesystem::is_directory(dir, ec)) {
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      auto ext = e.path().extension().string();
      // tolower is undefined for negative values, hence the unsigned char parameter. Title.TTF is
      // accepted this way.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      if (e.is_regular_file(ec) && (ext == ".ttf" || ext == ".otf" || ext == ".ttc")) found.push_back(e.path());
    }
  }
  if (found.empty()) return kSystemCjkFont;
  // Directory order is unspecified; sorting makes the choice repeatable.
  std::sort(found.begin(), found.end());
  return found.front();
}

// The lead byte gives the length and top bits, and each following byte adds six more. E5 BC 80
// builds 5, then 0x17C, then 0x5F00.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char b = p[i];
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > n) { out.push_back(0xFFFD); ++i; continue; }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Smallest value allowed per length, which rejects overlong forms: C0 80 decodes to 0, below
    // 0x80.
    static constexpr char32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMinForLength[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Skipping just one byte keeps valid text after a bad lead: E5 41 42 gives U+FFFD, then A
      // and B.
      ++i;
      continue;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Malformed input counts too, one for each U+FFFD that decoding yields.
size_t CountCodePoints(std::string_view s) { return DecodeUtf8(s).size(); }

}  // namespace engine
