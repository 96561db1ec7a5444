// Text without a GPU: FreeType metrics, line breaking in Chinese and Latin text, rich-text tags,
// alignment, truncation, and a glyph atlas that grows as characters appear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace engine {
namespace {

constexpr int kSize = 32;

// Spaces at a wrap stay on the line as glyphs, so they are stripped to compare "hello " with
// "hello".
std::u32string LineText(const TextLayout& L, size_t line) {
  std::u32string s;
  const TextLine& ln = L.lines[line];
  for (int g = ln.firstGlyph; g < ln.firstGlyph + ln.glyphCount; ++g) s.push_back(L.glyphs[g].c);
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// Widths are given in em, measured as the advance of 中, so the cases hold for whichever font is
// resolved. The assert in SetUp keeps a test body from running with a null font.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Font::Default();
    ASSERT_NE(font, nullptr) << "no UI font: " << FontSettings::Resolve();
    em = font->Advance(U'中', kSize);
  }
  // A height of 0 switches truncation off, because LayoutText truncates only for a positive
  // height.
  TextSettings Settings(float widthInEm, float height = 0) const {
    TextSettings s;
    s.font = font;
    s.fontSize = kSize;
    s.extents = {widthInEm * em, height};
    return s;
  }
  Font* font = nullptr;
  float em = 0;
};

TEST_F(TextLayoutTest, TheFontHasTheGameCharacters) {
  for (char32_t c : DecodeUtf8("开始游戏音量菜单显示准星难度简单普通困难第号地图·：，。！？0123456789ABCxyz"))
    EXPECT_TRUE(font->HasGlyph(c)) << "U+" << std::hex << static_cast<uint32_t>(c);
  EXPECT_FALSE(font->HasGlyph(0xE123)) << "a private-use character is no glyph";
  // The tolerance is 3.2 units, so an advance from 28.8 to 35.2 passes.
  EXPECT_NEAR(em, kSize, kSize * 0.1f) << "a Chinese character is about one em wide";
  EXPECT_GT(font->LineHeight(kSize), font->Ascender(kSize));
}

TEST_F(TextLayoutTest, LinesBreakBetweenChineseCharactersAndBetweenWords) {
  struct Case {
    const char* text;
    float widthEm;
    std::vector<std::u32string> lines;
  };
  // Widths leave part of an em spare so that rounding does not decide a break: 3.5 em holds three
  // characters and a fourth would need 4.
  const Case cases[] = {
      {"开始游戏设置退出", 3.5f, {U"开始游", U"戏设置", U"退出"}},
      // A comma never starts a line: the character before it goes down with it.
      {"你好，世界", 2.2f, {U"你", U"好，", U"世界"}},
      {"hello world again", 4.0f, {U"hello", U"world", U"again"}},
      {"第一行\n第二行", 10, {U"第一行", U"第二行"}},
      // A word longer than the line breaks inside it.
      {"abcdefghijklmnopqrstuvwxyz", 3, {U"abcdef", U"ghijkl", U"mnopqr", U"stuvwx", U"yz"}},
  };
  for (const Case& c : cases) {
    TextLayout L = LayoutText(c.text, Settings(c.widthEm));
    std::vector<std::u32string> got;
    for (size_t i = 0; i < L.lines.size(); ++i) got.push_back(LineText(L, i));
    if (std::string(c.text).starts_with("abc")) {
      // Latin letters are about half an em: just check that every line fits.
      for (const TextLine& ln : L.lines) EXPECT_LE(ln.width, c.widthEm * em + 0.01f);
      EXPECT_GT(L.lines.size(), 2u);
      continue;
    }
    EXPECT_EQ(got, c.lines) << c.text;
    for (const TextLine& ln : L.lines) EXPECT_LE(ln.width, c.widthEm * em + 0.01f) << c.text;
  }
}

TEST_F(TextLayoutTest, RichTextColoursAndLiteralTags) {
  TextSettings s = Settings(20);
  s.color = Color::white();
  TextLayout L = LayoutText("<color=#FF0000>危险</color>区域<b>!</b><foo>", s);
  ASSERT_EQ(L.characterCount, 10);  // 危险区域! and the unknown tag as text
  // On a single unwrapped line glyph i is character i: 0 and 1 lie inside the colour tag, 2
  // follows it, 4 is the ! between the bold tags and 5 opens the unknown tag.
  EXPECT_TRUE(L.glyphs[0].tagged);
  EXPECT_EQ(L.glyphs[0].color, Color::red());
  EXPECT_TRUE(L.glyphs[1].tagged);
  EXPECT_FALSE(L.glyphs[2].tagged);
  EXPECT_EQ(L.glyphs[4].c, U'!');
  EXPECT_EQ(L.glyphs[5].c, U'<');

  // A size tag makes its characters, and the line, bigger.
  TextLayout big = LayoutText("小<size=64>大</size>", s);
  TextLayout plain = LayoutText("小大", s);
  EXPECT_EQ(big.glyphs[1].size, 64);
  // The largest character sets the line's height, so 64 against 32 should nearly double it; 1.5
  // leaves room for the font's rounding.
  EXPECT_GT(big.height, plain.height * 1.5f);

  s.richText = false;
  // With rich text off the tags count as characters: 11 + 1 + 8 = 20.
  EXPECT_EQ(LayoutText("<color=red>x</color>", s).characterCount, 20);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
  struct Case {
    TextAnchor anchor;
    float xFraction, yFraction;  // of the free space
  };
  const Case cases[] = {{TextAnchor::UpperLeft, 0, 0}, {TextAnchor::MiddleCenter, 0.5f, 0.5f},
                        {TextAnchor::LowerRight, 1, 1}, {TextAnchor::UpperCenter, 0.5f, 0}};
  for (const Case& c : cases) {
    TextSettings s = Settings(10, 200);
    s.alignment = c.anchor;
    TextLayout L = LayoutText("开始", s);
    ASSERT_EQ(L.lines.size(), 1u);
    // Two characters in a width of ten em leave about eight em free, so the first glyph starts
    // near 0, 4 or 8 em for left, centre and right.
    EXPECT_NEAR(L.glyphs[0].x, (s.extents.x - L.lines[0].width) * c.xFraction, 0.01f);
    EXPECT_NEAR(L.lines[0].top, (s.extents.y - L.lines[0].height) * c.yFraction, 0.01f);
  }
}

TEST_F(TextLayoutTest, TruncationKeepsOnlyLinesThatFit) {
  float line = font->LineHeight(kSize);
  // Two characters fit across. The third line starts two line heights down, and its glyphs end
  // well past 2.2 line heights plus the tolerance of 1, so two lines of two characters stay.
  TextSettings s = Settings(2, line * 2.2f);
  TextLayout L = LayoutText("一二三四五六七八", s);  // four lines of two
  EXPECT_EQ(L.lines.size(), 2u);
  EXPECT_EQ(L.visibleCharacterCount, 4);
  EXPECT_NEAR(L.height, line * 4, 0.01f) << "the full height is still reported for layout";
  s.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(LayoutText("一二三四五六七八", s).lines.size(), 4u);
}

TEST(GlyphAtlasTest, GrowsPageByPageAndKeepsEarlierGlyphs) {
  Font* font = Font::Default();
  ASSERT_NE(font, nullptr);
  GlyphAtlas& atlas = Font::atlas();
  // The atlas is shared by the whole process; starting empty keeps glyphs from earlier tests out
  // of the page count.
  atlas.Clear();
  const GlyphInfo* first = font->Rasterize(U'开', 96);
  ASSERT_NE(first, nullptr);
  // The place is copied by value, so the later comparison does not rest on the first pointer while
  // the atlas grows.
  Rect firstRect = first->atlasRect;
  int firstPage = first->page;
  // Enough large ideographs to fill more than one page.
  int rasterized = 0;
  for (char32_t c = 0x4E00; c < 0x4E00 + 220; ++c)
    if (font->Rasterize(c, 96)) ++rasterized;
  EXPECT_EQ(rasterized, 220);
  EXPECT_GE(atlas.pageCount(), 2);
  // The same character at the same size must keep its place, or quads built earlier would sample
  // the wrong pixels.
  const GlyphInfo* again = font->Rasterize(U'开', 96);
  EXPECT_EQ(again->page, firstPage);
  EXPECT_EQ(again->atlasRect, firstRect);
  // The coverage landed where the glyph says: some pixel inside is opaque, the padding is not.
  const auto& page = atlas.page(firstPage);
  int opaque = 0;
  // Pixels are four bytes each, row by row across the page; the + 3 picks alpha, and a value above
  // 128 counts as opaque.
  for (int y = 0; y < static_cast<int>(firstRect.height); ++y)
    for (int x = 0; x < static_cast<int>(firstRect.width); ++x)
      opaque += page.rgba[((static_cast<size_t>(firstRect.y) + y) * GlyphAtlas::kPageSize + static_cast<size_t>(firstRect.x) + x) * 4 + 3] > 128;
  EXPECT_GT(opaque, 50);
}

TEST(FontSettingsTest, AGameFontInTheAssetsWinsAndBadFilesAreRefused) {
  auto dir = MakeTempDir("ui-fonts");
  Paths::SetAssetsPath(dir);
  EXPECT_EQ(FontSettings::Resolve(), FontSettings::kSystemCjkFont) << "no assets/fonts: the system font";
  std::filesystem::create_directories(dir / "fonts");
  // a_game.otf is written last yet expected below, so the choice follows the name, not the order
  // of creation, and the text file is passed over.
  for (const char* name : {"readme.txt", "b_game.TTF", "a_game.otf"}) {
    std::FILE* f = std::fopen((dir / "fonts" / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not really a font", f);
    std::fclose(f);
  }
  // The file holds no real font and is still returned: Resolve only chooses a path, and the
  // refusal comes from Load.
  EXPECT_EQ(FontSettings::Resolve(), dir / "fonts" / "a_game.otf");
  auto loaded = Font::Load(FontSettings::Resolve());
  EXPECT_FALSE(loaded) << "a file that is no font is refused, not trusted";
  EXPECT_FALSE(Font::Load(dir / "missing.ttf"));
  // a_game.otf is still in the assets folder, so this shows that the explicit setting comes before
  // the folder.
  FontSettings::fontFile = FontSettings::kSystemCjkFont;
  EXPECT_EQ(FontSettings::Resolve(), FontSettings::kSystemCjkFont) << "the setting names the file";
  // The font setting and the assets path are static and outlive this test, so both are emptied for
  // the tests that follow.
  FontSettings::fontFile.clear();
  Paths::SetAssetsPath({});
  std::filesystem::remove_all(dir);
}

TEST(Utf8Test, MalformedBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::u32string chars;
  };
  // Each rejected byte gives its own U+FFFD: the two bytes left of a cut three-byte sequence make
  // two, and the three bytes of an encoded surrogate make three.
  const Case cases[] = {
      {"中文", U"中文"},
      {"a\xE4\xB8", U"a\uFFFD\uFFFD"},            // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong slash
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.bytes), c.chars);
    // Only well-formed input can make the round trip, since U+FFFD encodes to its own three bytes
    // and not to the bytes it replaced.
    if (c.chars.find(U'\uFFFD') == std::u32string::npos) {
      EXPECT_EQ(EncodeUtf8(c.chars), c.bytes);
    }
  }
}

}  // namespace
}  // namespace engine
