// The message text rasteriser: Shift-JIS page text laid out in a grid of square cells, 26 to a line,
// and drawn in 17 grey levels into an 880 x 160 coverage buffer that the compositors colour and blend.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/glyphs.h"
#include "platform/window.h"

extern int32_t gTextCellsPerLine;  // 26
extern int32_t gTextCellSize;      // pixels of a square cell: 24 on the 640-wide screen, else 32

// The message font as the engine asks for it: height 20 on the 640-wide screen, else 24, weight 400,
// the game's Gothic face (the glyph service substitutes a Japanese Gothic face when it is missing).
extern platform::FontRequest gMessageFont;

// Where the last render met its click-wait marks and line breaks, for the text reveal; only as many
// as fit are recorded.
extern std::array<int32_t, 10> gTextWaitMarks;
extern int32_t gTextWaitMarkCount;
extern std::array<int32_t, 4> gTextLineBreaks;
extern int32_t gTextLineBreakCount;

// Renders one glyph at a time from the message font and keeps it until the next.
class GlyphRasterizer {
 public:
  // Clears the state: no font, no glyph.
  void Init();
  // Frees the glyph and the font.
  void Destroy();
  // Takes the font (nullptr leaves the rasteriser without one) and reads its ascent.
  void SelectFont(std::unique_ptr<platform::GlyphFont> font);
  // 1 when the font cannot be made (the rasteriser then has none), 0 on success.
  int CreateGlyphFont(const platform::FontRequest& request);
  static uint16_t GetCharCode(uint8_t first, uint8_t second) { return uint16_t(first << 8 | second); }
  // Replaces the current glyph with the one for `code`: 1, or 0 when the font cannot give it (the
  // current glyph is then empty).
  int RenderGlyph(uint16_t code);

  const platform::GlyphBitmap& glyph() const { return glyph_; }
  int ascent() const { return ascent_; }
  bool hasFont() const { return font_ != nullptr; }

 private:
  std::unique_ptr<platform::GlyphFont> font_;
  platform::GlyphBitmap glyph_;
  int ascent_ = 0;
};

extern std::unique_ptr<GlyphRasterizer> gMessageRasterizer;

void SetTextGrid(bool wide);
// Sets the grid for the screen width, makes gMessageRasterizer and its font. Called once at start-up.
void CreateMessageFont(platform::WindowHandle window);
void DestroyMessageFont();

// Rasterises `text` (Shift-JIS with the page codes "/r", "/s" and "/w"; it ends at its first NUL or
// at the span's end) into `buffer` (880 x 160, 3 bytes a pixel, rows top-down). clear zeroes the
// buffer first. Ideographic spaces in `text` are rewritten to "/s" in place. Returns the position
// after the last cell used, the empty cells before each line break included.
int RenderMessageText(std::span<char> text, std::span<uint8_t> buffer, bool clear);
// The variant for per-glyph text effects: cells are filled one after another ("/r" takes a cell),
// without line breaks or hanging punctuation; the advance widths go into record 0 of gBacklog while
// the message window shows the live page. Returns the number of positions used.
int RenderMessageTextWithWidths(std::span<char> text, std::span<uint8_t> buffer, bool clear, bool recordWidths);
// Turns the recorded widths of the current page into running x offsets and line numbers.
void ComputeCharOffsets();

// The state of this module before start-up: no rasteriser, default grid and font, no marks.
void ResetTextRaster();
