// Test support for the compositors' pictures: a sheet whose every pixel names its own place, so that a
// pixel of a frame composed over black tells which source pixel was drawn there, and reads of screen pixels in
// the top-down convention. Tests only.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>

#include "engine/core/blit.h"
#include "engine/core/frame_buffers.h"
#include "engine/app/shell.h"

namespace picture_probe {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};
struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << ", " << p.y << ")"; }
};

inline size_t Offset(int x, int y, int width = gFrameWidth, int height = gFrameHeight) {
  return (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
}
inline Rgb At(const PixelBuffer& buffer, int x, int y, int width = gFrameWidth, int height = gFrameHeight) {
  const size_t o = Offset(x, y, width, height);
  return {buffer[o + 2], buffer[o + 1], buffer[o]};
}
inline void Put(PixelBuffer& buffer, int x, int y, Rgb c, int width = gFrameWidth, int height = gFrameHeight) {
  const size_t o = Offset(x, y, width, height);
  buffer[o] = uint8_t(c.b);
  buffer[o + 1] = uint8_t(c.g);
  buffer[o + 2] = uint8_t(c.r);
}
inline void Fill(PixelBuffer& buffer, Rgb c, int width = gFrameWidth, int height = gFrameHeight) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Put(buffer, x, y, c, width, height);
}

// The colour that names sheet pixel (x, y): the pixel's index y * 800 + x in three base-250 digits,
// each stored as 4 + digit so that no named pixel is black.
inline Rgb Named(int x, int y) {
  const int n = y * 800 + x;
  return {4 + n / 62500 % 250, 4 + n / 250 % 250, 4 + n % 250};
}

// What an opaque masked blend over black makes of each byte value, inverted: a drawn byte back to the
// sheet's byte (-1 for a byte no named value becomes). Measured once through the engine's own blend,
// so that the probe does not depend on how the blenders round.
inline const std::array<int, 256>& Unblend() {
  static const std::array<int, 256> table = [] {
    ProbeCpuFeatures();  // the blenders draw nothing before the processor is known
    std::array<int, 256> t;
    t.fill(-1);
    PixelBuffer colour(256 * 3 + 8), mask(256 * 3 + 8, 255), out(256 * 3 + 8, 0);
    for (int i = 0; i < 256; ++i) std::fill_n(&colour[size_t(i) * 3], 3, uint8_t(i));
    BlendRectMasked(ViewOf(out, 256, 1), 0, 0, 256, 1, ViewOf(std::as_const(colour), 256, 1),
                    ViewOf(std::as_const(mask), 256, 1), 0, 0, 255);
    for (int i = 4; i < 254; ++i) t[out[size_t(i) * 3]] = i;
    return t;
  }();
  return table;
}
inline std::optional<Point> NameOf(Rgb c) {
  const std::array<int, 256>& u = Unblend();
  const int r = u[size_t(c.r)], g = u[size_t(c.g)], b = u[size_t(c.b)];
  if (r < 0 || g < 0 || b < 0) return std::nullopt;
  const int n = (r - 4) * 62500 + (g - 4) * 250 + (b - 4);
  return Point{n % 800, n / 800};
}
// Every pixel of a screen-sized sheet named, its mask opaque.
inline void NameSheet(PixelBuffer& image, PixelBuffer& mask) {
  for (int y = 0; y < gFrameHeight; ++y)
    for (int x = 0; x < gFrameWidth; ++x) {
      Put(image, x, y, Named(x, y));
      Put(mask, x, y, {255, 255, 255});
    }
}
// Which sheet pixel the frame shows at (x, y), if any.
inline std::optional<Point> SourceAt(const PixelBuffer& frame, int x, int y) { return NameOf(At(frame, x, y)); }

}  // namespace picture_probe
