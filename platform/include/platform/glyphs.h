// Fonts and grey glyph bitmaps for the engine's text. The engine lays its text out itself; this
// service gives it a font's ascent and height and, per character, a bitmap in 17 grey levels with
// the metrics of a GDI glyph outline.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A font as the engine describes it.
struct FontRequest {
  int height = 0;        // > 0: cell height (ascent + descent) in pixels; < 0: em height; 0 is refused
  int weight = 400;      // 100..900 (400 regular, 700 bold); 0 means regular
  std::string faceSjis;  // face name in Shift-JIS; when it is not installed a Japanese Gothic face is used
};

struct GlyphMetrics {
  uint32_t blackBoxX = 0, blackBoxY = 0;  // size of the inked box in pixels
  int32_t originX = 0;                    // from the pen position right to the box's left edge
  int32_t originY = 0;                    // from the baseline up to the box's top edge
  int16_t cellIncX = 0, cellIncY = 0;     // pen advance
};

inline constexpr uint8_t kGlyphLevelMax = 16;

// Row length of a glyph bitmap: the black-box width rounded up to whole 4-byte words, as the
// engine's GDI-shaped bitmaps are laid out.
inline int GlyphPitch(uint32_t blackBoxX) { return static_cast<int>((blackBoxX + 3) & ~3u); }

// One glyph: levels 0..16, one byte a pixel, top row first, blackBoxY rows of `pitch` bytes each
// (the bytes past blackBoxX are 0). A glyph without ink (a space) has a 0 x 0 box, pitch 0, no
// levels, and still its advance.
struct GlyphBitmap {
  GlyphMetrics metrics;
  int pitch = 0;
  std::vector<uint8_t> levels;
};

class GlyphFont {
 public:
  virtual ~GlyphFont() = default;
  // Pixels from the cell's top to the baseline.
  virtual int Ascent() const = 0;
  // Cell height in pixels: ascent + descent.
  virtual int Height() const = 0;
  // Family of the face in use (UTF-8), for logs and tests.
  virtual std::string FamilyName() const = 0;
  // Renders a one-byte Shift-JIS code, or a two-byte one as lead << 8 | trail. False when the code is
  // not a character or the font lacks it: `out` is then emptied and the engine skips the character.
  virtual bool RenderGlyph(uint16_t sjisCode, GlyphBitmap& out) = 0;
};

// A font from the installed backend; nullptr when the backend has no glyph service or no face fits.
std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& request);

}  // namespace platform
