#include "engine/core/blit.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>

#include "engine/core/blend.h"
#include "engine/state/shell_state.h"

namespace {

// Byte 0 of pixel (x, y), y down, of a bottom-up w x h picture.
uint8_t& At(PixelBuffer& p, int w, int h, int x, int y) { return p[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3]; }

struct CopyCase {
  const char* name;
  int dx, dy, sx, sy, w, h;
  // The destination rows afterwards, y down: 0 untouched, else 10 * source row + source column + 1.
  std::array<std::array<int, 5>, 4> want;
};

// Copies are cut to both pictures, which may differ in size, whatever side the rectangle leaves.
TEST(BlitTest, CopyRectIsCutToBothPictures) {
  constexpr int kSw = 4, kSh = 3, kDw = 5, kDh = 4;
  PixelBuffer src(size_t(kSw) * kSh * 3);
  for (int y = 0; y < kSh; ++y)
    for (int x = 0; x < kSw; ++x) At(src, kSw, kSh, x, y) = uint8_t(10 * y + x + 1);
  const CopyCase kCases[] = {
      {"inside both", 1, 1, 1, 0, 2, 2, {{{0, 0, 0, 0, 0}, {0, 2, 3, 0, 0}, {0, 12, 13, 0, 0}, {0, 0, 0, 0, 0}}}},
      {"past the source's right and bottom edges", 0, 0, 2, 1, 5, 5,
       {{{13, 14, 0, 0, 0}, {23, 24, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}}},
      {"before the destination's left and top edges", -1, -1, 0, 0, 3, 3,
       {{{12, 13, 0, 0, 0}, {22, 23, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}}},
      {"past the destination's right and bottom edges", 3, 2, 0, 0, 4, 3,
       {{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 2}, {0, 0, 0, 11, 12}}}},
      {"before the source's edges", 0, 0, -2, -1, 3, 3,
       {{{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 11, 0, 0}, {0, 0, 0, 0, 0}}}},
      {"nothing left", 0, 0, 4, 0, 2, 2, {}},
  };
  for (const CopyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PixelBuffer dst(size_t(kDw) * kDh * 3, 0);
    CopyRect(ViewOf(dst, kDw, kDh), c.dx, c.dy, ViewOf(std::as_const(src), kSw, kSh), c.sx, c.sy, c.w, c.h);
    for (int y = 0; y < kDh; ++y)
      for (int x = 0; x < kDw; ++x) EXPECT_EQ(At(dst, kDw, kDh, x, y), c.want[size_t(y)][size_t(x)]) << x << "," << y;
  }
  // An empty view (a buffer too small for its size) copies nothing.
  PixelBuffer small(3, 0);
  CopyRect(ViewOf(small, kDw, kDh), 0, 0, ViewOf(std::as_const(src), kSw, kSh), 0, 0, 1, 1);
  EXPECT_EQ(small[0], 0);
}

// Draws run band by band must blend every row they may write exactly once, whatever clip came
// before, and leave that clip as it was: a blend that is not the same twice shows a row drawn twice.
TEST(BlitTest, BandsBlendEachRowOnce) {
  constexpr int kW = 8, kH = 10;
  const int savedW = gFrameWidth, savedH = gFrameHeight;
  const uint32_t savedFeatures = gCpuFeatures;
  gFrameWidth = kW;
  gFrameHeight = kH;
  gCpuFeatures = kCpuFeatureBlend;
  const PixelBuffer white(size_t(kW) * kH * 3, 200), grey(size_t(kW) * kH * 3, 100);
  struct BandCase {
    const char* name;
    std::optional<FrameRows> clip;
    int bandRows;
    int first, end;  // rows that are drawn
  };
  const BandCase kCases[] = {
      {"unclipped, bands that divide the screen", std::nullopt, 5, 0, kH},
      {"unclipped, a short last band", std::nullopt, 3, 0, kH},
      {"within a clip", FrameRows{2, 5}, 2, 2, 7},
      {"a clip past the last row", FrameRows{7, 9}, 4, 7, kH},
      {"an empty clip", FrameRows{4, 0}, 3, 4, 4},
  };
  for (const BandCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gFrameBuffer.assign(size_t(kW) * kH * 3, 0);
    if (c.clip) ClipFrameRows(*c.clip);
    int calls = 0;
    ForEachFrameBand(c.bandRows, [&] {
      ++calls;
      BlendBuffer(gFrameBuffer, white, ScreenBytes(), 128);
      BlendRectPlain(ScreenView(gFrameBuffer), 0, 0, kW, kH, ViewOf(white, kW, kH), 0, 0, 128);
    });
    const int drawn = c.end - c.first;
    EXPECT_EQ(calls, (drawn + c.bandRows - 1) / c.bandRows);
    // 0 toward 200 at 128 is 100, then 150; drawn twice it would be 187.
    for (int y = 0; y < kH; ++y)
      EXPECT_EQ(At(gFrameBuffer, kW, kH, 3, y), y >= c.first && y < c.end ? 150 : 0) << "row " << y;
    // The clip holds again: a blend after the bands reaches the same rows, 150 toward 100 at 255.
    BlendBuffer(gFrameBuffer, grey, ScreenBytes(), 255);
    UnclipFrameRows();
    for (int y = 0; y < kH; ++y)
      EXPECT_EQ(At(gFrameBuffer, kW, kH, 3, y), y >= c.first && y < c.end ? 100 : 0) << "after, row " << y;
  }
  gFrameBuffer = PixelBuffer();
  gFrameWidth = savedW;
  gFrameHeight = savedH;
  gCpuFeatures = savedFeatures;
}

}  // namespace
