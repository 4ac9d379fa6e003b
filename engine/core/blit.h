// The one clipping blit of the compositors: rectangles of PixelBuffer pictures blended into another
// picture through the byte blenders, clipped to every picture they touch.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/frame_buffers.h"

// A picture in the PixelBuffer layout with its size; an empty view (no data) draws and is drawn as
// nothing.
struct PixelView {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
};
struct ConstPixelView {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  bool topDown = false;  // rows stored from the top, as the text rasteriser's coverage buffers are
};

// Views of a buffer as a width x height picture; empty when the buffer is smaller than that.
PixelView ViewOf(PixelBuffer& buffer, int width, int height);
ConstPixelView ViewOf(const PixelBuffer& buffer, int width, int height);
// The 880 x 160 text buffers (gTextImage, gTextAlpha), whose rows run from the top.
ConstPixelView TextView(const PixelBuffer& buffer);
// Views of a screen-sized work image (gFrameWidth x gFrameHeight).
PixelView ScreenView(PixelBuffer& buffer);
ConstPixelView ScreenView(const PixelBuffer& buffer);

// Where a rectangle blit reads. Rows are screen rows (counted from the top of the picture).
struct BlitSource {
  ConstPixelView colour;
  int x = 0, y = 0;
  // Rows of the colour advance with the destination rows; false repeats row `y` for every row.
  bool rowsAdvance = true;
  ConstPixelView mask;  // empty: a plain blend
  int maskX = 0, maskY = 0;
};

// Blends a w x h rectangle into dst with its top-left corner at screen position (x, y), row r of the
// rectangle taking row y + r of the source (the layer convention; callers of the layout convention
// pass y + 1 and a source row + 1). A width that is not a multiple of 8 pixels draws nothing, as the
// blenders refuse such spans; otherwise the part that lies inside dst and inside the source (and
// mask) is drawn and nothing outside any of them is read or written.
void BlendRect(PixelView dst, int x, int y, int w, int h, const BlitSource& source, int alpha);

// Shorthands: a masked blend from a picture with its mask at the same position, and a plain blend.
void BlendRectMasked(PixelView dst, int x, int y, int w, int h, ConstPixelView colour, ConstPixelView mask,
                     int srcX, int srcY, int alpha);
void BlendRectPlain(PixelView dst, int x, int y, int w, int h, ConstPixelView colour, int srcX, int srcY,
                    int alpha);

// Copies a w x h rectangle of src at (sx, sy) to dst at (dx, dy), screen rows, unblended; the part
// that lies inside both pictures is copied and nothing outside them is read or written.
void CopyRect(PixelView dst, int dx, int dy, ConstPixelView src, int sx, int sy, int w, int h);

// Blends the first `bytes` bytes of src into dst (whole screens, bottom rows of a sheet); nothing
// when either buffer is shorter.
void BlendBuffer(PixelBuffer& dst, const PixelBuffer& src, size_t bytes, int alpha);
void BlendBufferMasked(PixelBuffer& dst, const PixelBuffer& src, const PixelBuffer& mask, size_t bytes, int alpha);
// Bytes of a whole screen picture, gFrameWidth x gFrameHeight x 3.
size_t ScreenBytes();

// While a frame is composed in part, the draws above write only these rows of gFrameBuffer (other
// pictures whole). A draw that writes more writes the same bytes again: this saves work, it is not
// what keeps the frame right. Caller holds gEngineLock.
void ClipFrameRows(FrameRows rows);
void UnclipFrameRows();

// Calls draw() once for each band of `rows` rows of the frame, from the top, with the draws into
// gFrameBuffer clipped to the band and to the rows they were clipped to before, which hold again
// after.
void ForEachFrameBand(int rows, const std::function<void()>& draw);
