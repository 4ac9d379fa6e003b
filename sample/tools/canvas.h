// A picture being drawn: RGBA, rows top-down, with the few shapes the sample game's pictures are
// made of. Integer arithmetic only, so a picture comes out byte for byte the same on every machine
// (the headless goldens are taken of frames built from these pictures).
#pragma once
#include <cstdint>
#include <string_view>

#include "tools/odnkit/picture.h"

namespace sample {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// `t` of `range` of the way from a to b, per channel (alpha included).
Rgba Mix(Rgba a, Rgba b, int t, int range);

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {0, 0, 0, 255});

  int width() const { return width_; }
  int height() const { return height_; }
  const odnkit::RgbaImage& image() const { return image_; }

  Rgba Get(int x, int y) const;
  // Writes the pixel as given (alpha included); outside the canvas nothing happens.
  void Set(int x, int y, Rgba c);
  // Lays c over the pixel by c's alpha (the pixel stays opaque where it was).
  void Paint(int x, int y, Rgba c);

  void FillRect(int x, int y, int w, int h, Rgba c);  // Set
  void PaintRect(int x, int y, int w, int h, Rgba c);
  // Top colour to bottom colour over the rows y .. y + h - 1 (Set).
  void VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
  // A rectangle with corners rounded by `radius` (Set), and its one-pixel outline (Paint).
  void FillRoundRect(int x, int y, int w, int h, int radius, Rgba c);
  void OutlineRoundRect(int x, int y, int w, int h, int radius, Rgba c);
  void PaintDisc(int cx, int cy, int radius, Rgba c);
  void PaintTriangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgba c);

  // Text in the 5 x 7 font, each font pixel `scale` x `scale`, one blank column between letters.
  void PaintText(int x, int y, std::string_view ascii, int scale, Rgba c);
  static int TextWidth(std::string_view ascii, int scale);
  // Katakana in the 12 x 12 font (UTF-8, three bytes a character), with a two-pixel gap.
  void PaintKana(int x, int y, std::string_view utf8, int scale, Rgba c);
  static int KanaWidth(std::string_view utf8, int scale);

 private:
  bool InRoundRect(int px, int py, int x, int y, int w, int h, int radius) const;

  int width_, height_;
  odnkit::RgbaImage image_;
};

}  // namespace sample
