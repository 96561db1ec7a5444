// Fonts for canvas text: FreeType faces, glyph metrics and a glyph atlas that grows page by page
// as new characters appear, so any Chinese text works without a prepared character set.
//
// Metrics need no GPU: layout and measurement run headless. The atlas pages are plain RGBA images
// (white, coverage in alpha); the renderer uploads the rows that changed. Page 0 holds a white
// block that solid images use, so text and plain images share one texture.
//
//   Font* font = Font::Default();                // the setting: assets/fonts/ or the system CJK font
//   float w = font->Advance(U'开', 28);
//
// Sections: GlyphAtlas, Font, FontSettings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "engine/render/render.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// GlyphAtlas

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;
  static constexpr int kMaxPages = 8;
  static constexpr int kPadding = 1;

  struct Page {
    std::vector<uint8_t> rgba;  // kPageSize * kPageSize * 4
    int dirtyMinY = 0, dirtyMaxY = 0;  // rows changed since the renderer last uploaded (max exclusive)
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool full = false;
  };

  GlyphAtlas();
  // Copies an 8-bit coverage bitmap into free space; false when every page is full.
  bool Insert(int width, int height, const uint8_t* coverage, int pitch, int& page, Rect& pixelRect);
  // UVs of the white block of page 0 (solid images).
  Vector2 WhiteUv() const;

  int pageCount() const { return static_cast<int>(pages_.size()); }
  Page& page(int i) { return *pages_[i]; }
  const Page& page(int i) const { return *pages_[i]; }
  // Bumped when the atlas is cleared (every cached glyph position is stale then).
  uint32_t generation() const { return generation_; }
  void Clear();

  // The renderer texture of a page (batches key on it). SyncTextures copies changed pages into
  // them; it is skipped on the null renderer, where nothing is drawn.
  const std::shared_ptr<Texture>& PageTexture(int page);
  void SyncTextures();

 private:
  Page& AddPage();
  bool InsertInto(Page& p, int w, int h, int& x, int& y);
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::shared_ptr<Texture>> textures_;
  uint32_t generation_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Font

struct GlyphInfo {
  float advance = 0;           // pixels at the requested size
  bool present = false;        // the face (or a fallback) has the character
  // Filled by the atlas on first draw:
  bool rasterized = false;
  int page = -1;
  Rect atlasRect;              // pixels in the page
  float bearingX = 0, bearingY = 0, width = 0, height = 0;  // pixels at the raster size
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Loads a font file (.ttf, .otf or .ttc; the first face of a collection).
  static Result<std::unique_ptr<Font>> Load(const std::filesystem::path& path);
  // The font the setting names, loaded once; null when no font file could be opened.
  static Font* Default();
  // Drops the loaded default (tests that change the setting).
  static void ResetDefault();

  const std::string& familyName() const { return family_; }
  // Another font tried for characters this one lacks (the system CJK font behind a game font).
  void SetFallback(Font* fallback) { fallback_ = fallback; }

  bool HasGlyph(char32_t c) const;
  float Advance(char32_t c, int pixelSize);
  float Ascender(int pixelSize) const;   // above the baseline
  float Descender(int pixelSize) const;  // below the baseline (positive)
  float LineHeight(int pixelSize) const;

  // The glyph rasterized at `pixelSize` into the shared atlas (null when the atlas is full).
  const GlyphInfo* Rasterize(char32_t c, int pixelSize);

  static GlyphAtlas& atlas();

 private:
  struct Face;
  explicit Font(std::unique_ptr<Face> face);
  GlyphInfo& Entry(char32_t c, int pixelSize);
  bool SetSize(int pixelSize);

  std::unique_ptr<Face> face_;
  std::string family_;
  Font* fallback_ = nullptr;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  uint32_t atlasGeneration_ = 0;
  int currentSize_ = 0;
};

// ---------------------------------------------------------------------------------------------
// FontSettings: which file the default font comes from.

struct FontSettings {
  // Empty: the first .ttf/.otf/.ttc in <assets>/fonts/ when there is one, else kSystemCjkFont.
  static inline std::filesystem::path fontFile;
  static constexpr const char* kSystemCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  static constexpr const char* kAssetsFontFolder = "fonts";
  // The file the default font loads from under the current setting.
  static std::filesystem::path Resolve();
};

// UTF-8 to code points; a malformed sequence yields U+FFFD for its first byte.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
size_t CountCodePoints(std::string_view utf8);

}  // namespace engine
