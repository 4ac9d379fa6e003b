// The two small bitmap fonts that letter the sample game's pictures: a 5 x 7 font for the ASCII
// capitals, digits and a few marks (button labels, the title), and a 12 x 12 font for the katakana
// of the speakers' names. Both are drawn by hand here, so the pictures need no font file and come
// out the same on every machine.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace sample {

struct BitmapGlyph {
  int width = 0, height = 0;
  std::span<const char* const> rows;  // '#' ink, anything else blank
};

// A glyph of the 5 x 7 font; an unknown character gives the blank glyph.
BitmapGlyph AsciiGlyph(char c);
// A glyph of the 12 x 12 katakana font, by its UTF-8 spelling ("ミ"); unknown gives the blank glyph.
BitmapGlyph KanaGlyph(std::string_view utf8);

}  // namespace sample
