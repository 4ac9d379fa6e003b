/*
 * Draws shapes and bitmap text into a buffer of four bytes a pixel. Shapes end either in Set,
 * which replaces a pixel, or in Paint, which blends with what Get reads and stores the result
 * through Set. Set drops pixels outside the canvas, so shapes may hang over its edges. Blending
 * builds on what is already there, so the order of drawing calls shows in the picture.
 */
#include "sample/tools/canvas.h"

#include <algorithm>

#include "sample/tools/bitmap_font.h"

namespace sample {
namespace {

// Needs range above 0 and t within 0..range, which Mix ensures. The division truncates towards a:
// from 200 to 100, 1 of 3 gives 200 - 33 = 167.
uint8_t Lerp(int a, int b, int t, int range) { return uint8_t(a + (b - a) * t / range); }

// Twice the signed area of the triangle (a, b, p): the side of the line ab on which p lies.
int64_t Edge(int ax, int ay, int bx, int by, int px, int py) {
  // Widened before multiplying, so that large coordinates do not overflow int in the products.
  return int64_t(bx - ax) * (py - ay) - int64_t(by - ay) * (px - ax);
}

}  // namespace

Rgba Mix(Rgba a, Rgba b, int t, int range) {
  if (range <= 0) return a;
  t = std::clamp(t, 0, range);
  return {Lerp(a.r, b.r, t, range), Lerp(a.g, b.g, t, range), Lerp(a.b, b.b, t, range), Lerp(a.a, b.a, t, range)};
}

Canvas::Canvas(int width, int height, Rgba fill) : width_(width), height_(height) {
  image_.width = uint32_t(width);
  image_.height = uint32_t(height);
  image_.pixels.resize(size_t(width) * size_t(height) * 4);
  FillRect(0, 0, width, height, fill);
}

Rgba Canvas::Get(int x, int y) const {
  // Outside the canvas this gives the default Rgba, opaque black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const uint8_t* p = &image_.pixels[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::Set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &image_.pixels[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Canvas::Paint(int x, int y, Rgba c) {
  // c over the pixel: the colours weighted by their alphas, the alphas combined.
  const Rgba d = Get(x, y);
  // The share of the old pixel that still shows. Red at alpha 128 over opaque blue: under is 127,
  // a is 255, and the result is (128, 0, 127). Over an opaque pixel a is always 255.
  const int under = d.a * (255 - c.a) / 255;
  const int a = c.a + under;
  // Both are fully transparent; going on would divide by zero.
  if (a == 0) return;
  const auto channel = [&](int sc, int dc) { return uint8_t((sc * c.a + dc * under) / a); };
  Set(x, y, {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), uint8_t(a)});
}

void Canvas::FillRect(int x, int y, int w, int h, Rgba c) {
  for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row)
    for (int col = std::max(x, 0); col < std::min(x + w, width_); ++col) Set(col, row, c);
}

void Canvas::PaintRect(int x, int y, int w, int h, Rgba c) {
  for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row)
    for (int col = std::max(x, 0); col < std::min(x + w, width_); ++col) Paint(col, row, c);
}

void Canvas::VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
  for (int row = 0; row < h; ++row) {
    // Dividing by h - 1 makes the last row exactly the bottom colour; a single row gets the top
    // colour.
    const Rgba c = Mix(top, bottom, row, std::max(h - 1, 1));
    FillRect(x, y + row, w, 1, c);
  }
}

// Needs 2 * radius below both w and h, or std::clamp gets its bounds reversed. Between the corner
// centres dx or dy is 0, so the sides stay straight. With w = h = 20 and radius 5, pixel (0, 0) is
// measured from (5, 5): 50 > 25, so it is cut off.
bool Canvas::InRoundRect(int px, int py, int x, int y, int w, int h, int radius) const {
  if (px < x || py < y || px >= x + w || py >= y + h) return false;
  // Distance to the nearest corner centre, only in the corner squares.
  const int cx = std::clamp(px, x + radius, x + w - 1 - radius);
  const int cy = std::clamp(py, y + radius, y + h - 1 - radius);
  const int dx = px - cx, dy = py - cy;
  return dx * dx + dy * dy <= radius * radius;
}

void Canvas::FillRoundRect(int x, int y, int w, int h, int radius, Rgba c) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col)
      if (InRoundRect(col, row, x, y, w, h, radius)) Set(col, row, c);
}

void Canvas::OutlineRoundRect(int x, int y, int w, int h, int radius, Rgba c) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) {
      if (!InRoundRect(col, row, x, y, w, h, radius)) continue;
      // The same shape shrunk by one pixel on each side; what lies in the outer but not in this
      // one is the outline. Each pixel is painted once, so a translucent colour stays even.
      const bool inner = InRoundRect(col, row, x + 1, y + 1, w - 2, h - 2, std::max(radius - 1, 0));
      if (!inner) Paint(col, row, c);
    }
}

void Canvas::PaintDisc(int cx, int cy, int radius, Rgba c) {
  for (int row = cy - radius; row <= cy + radius; ++row)
    for (int col = cx - radius; col <= cx + radius; ++col) {
      const int dx = col - cx, dy = row - cy;
      if (dx * dx + dy * dy <= radius * radius) Paint(col, row, c);
    }
}

void Canvas::PaintTriangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgba c) {
  const int left = std::min({x0, x1, x2}), right = std::max({x0, x1, x2});
  const int top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
  const int64_t area = Edge(x0, y0, x1, y1, x2, y2);
  if (area == 0) return;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      const int64_t e0 = Edge(x1, y1, x2, y2, col, row), e1 = Edge(x2, y2, x0, y0, col, row),
                    e2 = Edge(x0, y0, x1, y1, col, row);
      // The sign of area tells which way round the corners run, so either order works. Pixels on
      // an edge count as inside, so two triangles sharing an edge both paint it, which shows with
      // a translucent colour.
      const bool inside = area > 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
      if (inside) Paint(col, row, c);
    }
}

int Canvas::TextWidth(std::string_view ascii, int scale) {
  // Five columns and a gap make 6 a letter, less the gap after the last: three letters at scale 2
  // take 36 - 2 = 34.
  return ascii.empty() ? 0 : int(ascii.size()) * 6 * scale - scale;
}

void Canvas::PaintText(int x, int y, std::string_view ascii, int scale, Rgba c) {
  for (char ch : ascii) {
    const BitmapGlyph glyph = AsciiGlyph(ch);
    for (int gy = 0; gy < glyph.height; ++gy)
      for (int gx = 0; gx < glyph.width; ++gx)
        if (glyph.rows[size_t(gy)][gx] == '#') PaintRect(x + gx * scale, y + gy * scale, scale, scale, c);
    x += 6 * scale;
  }
}

int Canvas::KanaWidth(std::string_view utf8, int scale) {
  // Counts bytes, so it holds only for text made wholly of three-byte characters.
  const int count = int(utf8.size() / 3);
  return count == 0 ? 0 : count * 14 * scale - 2 * scale;
}

void Canvas::PaintKana(int x, int y, std::string_view utf8, int scale, Rgba c) {
  // One or two bytes left over at the end are skipped, as KanaWidth also leaves them out.
  for (size_t i = 0; i + 3 <= utf8.size(); i += 3) {
    const BitmapGlyph glyph = KanaGlyph(utf8.substr(i, 3));
    for (int gy = 0; gy < glyph.height; ++gy) {
      const std::string_view row = glyph.rows[size_t(gy)];
      for (int gx = 0; gx < int(row.size()); ++gx)
        if (row[size_t(gx)] == '#') PaintRect(x + gx * scale, y + gy * scale, scale, scale, c);
    }
    x += 14 * scale;
  }
}

}  // namespace sample
