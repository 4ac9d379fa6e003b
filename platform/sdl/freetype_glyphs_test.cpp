#include "freetype_glyphs.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using platform::GlyphBitmap;

// The face name the engine asks for, in Shift-JIS: no such face is installed here.
const std::string kGameFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

std::unique_ptr<platform::GlyphFont> MakeFont(int height) {
  return platform::CreateFreeTypeFont({height, 400, kGameFace});
}

// The bitmap is laid out as the engine reads it: 4-byte rows, levels 0..16, zero padding.
void ExpectWellFormed(const GlyphBitmap& g) {
  ASSERT_EQ(g.pitch % 4, 0);
  ASSERT_GE(uint32_t(g.pitch), g.metrics.blackBoxX);
  ASSERT_LT(uint32_t(g.pitch), g.metrics.blackBoxX + 4);
  ASSERT_EQ(g.levels.size(), size_t(g.pitch) * g.metrics.blackBoxY);
  for (uint32_t y = 0; y < g.metrics.blackBoxY; ++y)
    for (int x = 0; x < g.pitch; ++x) {
      uint8_t level = g.levels[size_t(y) * size_t(g.pitch) + size_t(x)];
      if (uint32_t(x) >= g.metrics.blackBoxX) {
        ASSERT_EQ(level, 0) << "padding at " << x << "," << y;
      }
      ASSERT_LE(level, platform::kGlyphLevelMax);
    }
}

TEST(FreeTypeGlyphs, TheGameFaceFallsBackToIpaGothic) {
  for (int height : {20, 24}) {
    auto font = MakeFont(height);
    ASSERT_TRUE(font) << "no Japanese face (fonts-ipafont-gothic)";
    EXPECT_EQ(font->FamilyName(), "IPAGothic");
    EXPECT_EQ(font->Height(), height);
  }
  // IPAGothic's ascender is 1802 of 2048 units.
  EXPECT_EQ(MakeFont(24)->Ascent(), 21);
  EXPECT_EQ(MakeFont(20)->Ascent(), 18);
  // A Latin face asked for by name still gives a face with Japanese, or the text could not show.
  auto latin = platform::CreateFreeTypeFont({24, 400, "DejaVu Sans"});
  ASSERT_TRUE(latin);
  GlyphBitmap g;
  EXPECT_TRUE(latin->RenderGlyph(0x8AF9, g));
}

// An installed TrueType face without Japanese, as fontconfig lists it.
std::string LatinFaceFile() {
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_LANG, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  std::string found;
  for (int i = 0; fonts && i < fonts->nfont && found.empty(); ++i) {
    FcChar8* file = nullptr;
    FcLangSet* langs = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    const std::string path = reinterpret_cast<const char*>(file);
    const bool japanese = FcPatternGetLangSet(fonts->fonts[i], FC_LANG, 0, &langs) == FcResultMatch &&
                          FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
    if (!japanese && path.size() > 4 && path.ends_with(".ttf")) found = path;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// On a machine without a Japanese face the font is fontconfig's best match of the faces there are:
// the text shows what that face has, never nothing.
TEST(FreeTypeGlyphs, WithoutAJapaneseFaceTheBestMatchServes) {
  const std::string latin = LatinFaceFile();
  ASSERT_FALSE(latin.empty()) << "no TrueType face without Japanese is installed";
  FcConfig* installed = FcConfigReference(nullptr);
  FcConfig* only = FcConfigCreate();
  ASSERT_TRUE(FcConfigAppFontAddFile(only, reinterpret_cast<const FcChar8*>(latin.c_str())));
  ASSERT_TRUE(FcConfigSetCurrent(only));
  std::unique_ptr<platform::GlyphFont> font = MakeFont(24);
  FcConfigSetCurrent(installed);
  FcConfigDestroy(installed);
  FcConfigDestroy(only);
  ASSERT_TRUE(font) << "no font at all from " << latin;
  EXPECT_EQ(font->Height(), 24);
  GlyphBitmap g;
  EXPECT_TRUE(font->RenderGlyph('A', g));
  EXPECT_GT(g.metrics.blackBoxX, 0u);
}

TEST(FreeTypeGlyphs, RefusesHeightsThatAreNoText) {
  EXPECT_FALSE(platform::CreateFreeTypeFont({0, 400, kGameFace}));
  EXPECT_FALSE(platform::CreateFreeTypeFont({100000, 400, kGameFace}));
  // A negative height is the em height, as for a GDI font.
  auto em = platform::CreateFreeTypeFont({-24, 400, kGameFace});
  ASSERT_TRUE(em);
  EXPECT_EQ(em->Height(), 24);
}

// Every kanji, kana and mark the game's text uses renders and fits its cell, and the marks of the
// engine's placement table are narrow (slack = height - width > 12) where the face allows: at 20 pixels
// IPAGothic's ｆ is 8 pixels wide, one too many, and is centred like a kanji.
TEST(FreeTypeGlyphs, TheGamesCharactersFitTheirCells) {
  struct Case { uint16_t code; const char* name; bool narrow20, narrow24; };
  const Case kCases[] = {
      {0x8AF9, "kanji ki", false, false},       {0x8B4E, "kanji oki", false, false},
      {0x93AE, "kanji dou", false, false},      {0x82A0, "hiragana a", false, false},
      {0x8341, "katakana a", false, false},     {0x835C, "katakana so", false, false},
      {0x8362, "small tsu", false, false},      {0x815B, "long vowel", false, false},
      {0x815C, "long dash", false, false},      {0x8148, "question", false, false},
      {0x824F, "digit zero", false, false},     {0x8251, "digit two", false, false},
      {0x8255, "digit six", false, false},      {0x8258, "digit nine", false, false},
      {0x8141, "comma", true, true},            {0x8142, "full stop", true, true},
      {0x8149, "exclamation", true, true},      {0x8169, "open paren", true, true},
      {0x816A, "close paren", true, true},      {0x8175, "open quote", true, true},
      {0x8176, "close quote", true, true},      {0x8177, "open double quote", true, true},
      {0x8178, "close double quote", true, true}, {0x8179, "open lenticular", true, true},
      {0x8145, "middle dot", true, true},       {0x8146, "colon", true, true},
      {0x8250, "digit one", true, true},        {0x8268, "capital I", true, true},
      {0x8167, "left double quote", true, true}, {0x8168, "right double quote", true, true},
      {0x8286, "small f", false, true},         {0x8289, "small i", true, true},
      {0x828A, "small j", true, true},          {0x828C, "small l", true, true},
      {0x8292, "small r", true, true},          {0x8294, "small t", true, true},
  };
  for (int height : {20, 24}) {
    auto font = MakeFont(height);
    ASSERT_TRUE(font);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(height));
      GlyphBitmap g;
      ASSERT_TRUE(font->RenderGlyph(c.code, g));
      ExpectWellFormed(g);
      ASSERT_GT(g.metrics.blackBoxX, 0u);
      ASSERT_GT(g.metrics.blackBoxY, 0u);
      EXPECT_EQ(g.metrics.cellIncX, height);
      EXPECT_EQ(g.metrics.cellIncY, 0);
      EXPECT_GE(g.metrics.originX, 0);
      EXPECT_LE(g.metrics.originX + int(g.metrics.blackBoxX), height);
      // The engine puts the box's top at ascent - originY in the cell.
      int top = font->Ascent() - g.metrics.originY;
      EXPECT_GE(top, 0);
      EXPECT_LE(top + int(g.metrics.blackBoxY), height);
      EXPECT_EQ(height - int(g.metrics.blackBoxX) > 12, height == 20 ? c.narrow20 : c.narrow24)
          << "width " << g.metrics.blackBoxX;
      EXPECT_GE(*std::max_element(g.levels.begin(), g.levels.end()), 8);
    }
  }
}

TEST(FreeTypeGlyphs, KanjiHaveTheirBoxNearTheAscent) {
  struct Case { int height; uint32_t minSize; };
  const Case kCases[] = {{20, 17}, {24, 20}};
  for (const Case& c : kCases) {
    auto font = MakeFont(c.height);
    ASSERT_TRUE(font);
    GlyphBitmap g;
    ASSERT_TRUE(font->RenderGlyph(0x8AF9, g));  // 既
    SCOPED_TRACE(c.height);
    EXPECT_GE(g.metrics.blackBoxX, c.minSize);
    EXPECT_GE(g.metrics.blackBoxY, c.minSize);
    EXPECT_LE(g.metrics.originY, font->Ascent());
    EXPECT_GE(g.metrics.originY, font->Ascent() - 3);
    EXPECT_NE(std::find(g.levels.begin(), g.levels.end(), platform::kGlyphLevelMax), g.levels.end());
    // Grey edges are there, not just ink and paper.
    EXPECT_TRUE(std::any_of(g.levels.begin(), g.levels.end(), [](uint8_t l) { return l > 0 && l < 16; }));
  }
}

TEST(FreeTypeGlyphs, LatinSpacesAndMissingCodes) {
  auto font = MakeFont(24);
  ASSERT_TRUE(font);
  GlyphBitmap g;
  // A one-byte Latin letter is half a cell wide.
  ASSERT_TRUE(font->RenderGlyph('A', g));
  ExpectWellFormed(g);
  EXPECT_EQ(g.metrics.cellIncX, 12);
  EXPECT_GT(g.metrics.blackBoxX, 0u);
  EXPECT_LE(g.metrics.blackBoxX, 12u);

  // Spaces have no ink: an empty box and their advance.
  struct Space { uint16_t code; int16_t advance; };
  for (Space s : {Space{0x8140, 24}, Space{0x20, 12}}) {
    SCOPED_TRACE(s.code);
    ASSERT_TRUE(font->RenderGlyph(s.code, g));
    EXPECT_EQ(g.metrics.blackBoxX, 0u);
    EXPECT_EQ(g.metrics.blackBoxY, 0u);
    EXPECT_EQ(g.pitch, 0);
    EXPECT_TRUE(g.levels.empty());
    EXPECT_EQ(g.metrics.cellIncX, s.advance);
  }

  // Two one-byte characters taken as a pair, a bad trail byte, and a user-defined character the
  // face lacks are all refused, leaving no stale glyph behind.
  ASSERT_TRUE(font->RenderGlyph(0x8AF9, g));
  for (uint16_t code : {uint16_t(0x4142), uint16_t(0x8120), uint16_t(0xF040)}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(font->RenderGlyph(code, g));
    EXPECT_TRUE(g.levels.empty());
    EXPECT_EQ(g.metrics.blackBoxX, 0u);
  }
}

TEST(FreeTypeGlyphs, CoverageRoundsToTheNearestLevel) {
  struct Case { uint8_t coverage, level; };
  const Case kCases[] = {{0, 0}, {7, 0}, {8, 1}, {127, 8}, {128, 8}, {143, 9}, {247, 15}, {248, 16}, {255, 16}};
  for (Case c : kCases) EXPECT_EQ(platform::CoverageToLevel(c.coverage), c.level) << int(c.coverage);
}

}  // namespace
