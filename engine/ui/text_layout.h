// Text layout without a GPU: rich-text tags, line breaking (between words, and between any two
// Chinese characters except before closing punctuation), alignment and vertical truncation, from
// FreeType metrics alone. The Text component draws the result; layout groups and input fields
// measure with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/layout.h"

namespace engine {

class Font;

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  Font* font = nullptr;
  int fontSize = 28;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool richText = true;
  Color color = Color::white();
  Vector2 extents{0, 0};  // the rectangle's size
};

struct LaidGlyph {
  char32_t c = 0;
  float x = 0;          // pen position, from the rectangle's left edge
  float baseline = 0;   // from the rectangle's top edge, downwards
  float advance = 0;
  int size = 0;
  Color color;          // from a colour tag, else the settings' colour
  bool tagged = false;  // a colour tag chose the colour
  int charIndex = 0;    // index into the visible characters (tags removed)
};

struct TextLine {
  int firstGlyph = 0, glyphCount = 0;
  float width = 0, top = 0, height = 0;  // top: from the rectangle's top edge, downwards
  float left = 0;                        // alignment offset from the rectangle's left edge
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  std::vector<TextLine> lines;
  float width = 0;    // widest line
  float height = 0;   // every line, before truncation
  int characterCount = 0;          // visible characters, tags removed
  int visibleCharacterCount = 0;   // after truncation
};

// Lays out UTF-8 text inside settings.extents.
TextLayout LayoutText(std::string_view utf8, const TextSettings& settings);
// The visible characters with rich-text tags removed.
std::u32string StripRichText(std::u32string_view text, bool richText);

}  // namespace engine
