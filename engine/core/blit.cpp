#include "engine/core/blit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/blend.h"

namespace {

// The blenders take whole 8-byte blocks; a clipped span whose byte count is not one ends in a short
// tail, which is blended through a padded copy so that no byte outside the span is touched.
void BlendSpan(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t bytes, int alpha) {
  const size_t main = bytes & ~size_t(7);
  if (main > 0) {
    if (mask)
      BlendBytesMasked(dst, src, mask, main, alpha);
    else
      BlendBytes(dst, src, main, alpha);
  }
  const size_t tail = bytes - main;
  if (tail == 0) return;
  uint8_t d[8] = {}, s[8] = {}, m[8] = {};
  std::memcpy(d, dst + main, tail);
  std::memcpy(s, src + main, tail);
  if (mask) {
    std::memcpy(m, mask + main, tail);
    BlendBytesMasked(d, s, m, 8, alpha);
  } else {
    BlendBytes(d, s, 8, alpha);
  }
  std::memcpy(dst + main, d, tail);
}

// Offset of screen position (x, y) in a bottom-up picture.
size_t PixelOffset(int width, int height, int x, int y) {
  return (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
}

size_t PixelOffset(const ConstPixelView& view, int x, int y) {
  return view.topDown ? (size_t(y) * size_t(view.width) + size_t(x)) * 3 : PixelOffset(view.width, view.height, x, y);
}

// Narrows the range [lo, hi) of rectangle steps r so that start + r stays inside [0, limit).
void ClipRange(int64_t start, int64_t limit, int64_t& lo, int64_t& hi) {
  lo = std::max(lo, -start);
  hi = std::min(hi, limit - start);
}

struct FrameClip {
  bool on = false;
  int first = 0, end = 0;  // screen rows
};
// The thread that composes sets it; draws of other threads are never clipped.
thread_local FrameClip gFrameClip;

bool IsClippedFrame(const uint8_t* data) { return gFrameClip.on && data && data == std::as_const(gFrameBuffer).data(); }

// Narrows rectangle rows [lo, hi) that start at screen row y to the clip's rows.
void ClipToFrameRows(const uint8_t* dst, int64_t y, int64_t& lo, int64_t& hi) {
  if (!IsClippedFrame(dst)) return;
  lo = std::max(lo, gFrameClip.first - y);
  hi = std::min(hi, gFrameClip.end - y);
}

// The bytes [lo, hi) of a whole-screen blend of `bytes` that the clip lets through: all of them
// unless the buffer is the clipped frame.
void ClipToFrameBytes(const uint8_t* dst, size_t bytes, size_t& lo, size_t& hi) {
  lo = 0;
  hi = bytes;
  if (!IsClippedFrame(dst) || gFrameWidth <= 0 || gFrameHeight <= 0) return;
  // Buffer rows run bottom-up; a row's bytes are whole 8-byte blocks at the screens we have.
  const size_t row = size_t(gFrameWidth) * 3;
  if (row % 8 != 0) return;
  lo = std::min(bytes, size_t(std::max(0, gFrameHeight - gFrameClip.end)) * row);
  hi = std::min(bytes, size_t(std::max(0, gFrameHeight - gFrameClip.first)) * row);
  if (hi < lo) hi = lo;
}

}  // namespace

PixelView ViewOf(PixelBuffer& buffer, int width, int height) {
  if (width <= 0 || height <= 0 || buffer.size() < size_t(width) * size_t(height) * 3) return {};
  return {buffer.data(), width, height};
}

ConstPixelView ViewOf(const PixelBuffer& buffer, int width, int height) {
  if (width <= 0 || height <= 0 || buffer.size() < size_t(width) * size_t(height) * 3) return {};
  return {buffer.data(), width, height};
}

ConstPixelView TextView(const PixelBuffer& buffer) {
  ConstPixelView view = ViewOf(buffer, kTextImageWidth, kTextImageHeight);
  view.topDown = true;
  return view;
}

PixelView ScreenView(PixelBuffer& buffer) { return ViewOf(buffer, gFrameWidth, gFrameHeight); }
ConstPixelView ScreenView(const PixelBuffer& buffer) { return ViewOf(buffer, gFrameWidth, gFrameHeight); }

size_t ScreenBytes() {
  if (gFrameWidth <= 0 || gFrameHeight <= 0) return 0;
  return size_t(gFrameWidth) * size_t(gFrameHeight) * 3;
}

void BlendRect(PixelView dst, int x, int y, int w, int h, const BlitSource& source, int alpha) {
  if (w <= 0 || h <= 0 || w % 8 != 0) return;
  const ConstPixelView& src = source.colour;
  const bool masked = source.mask.data != nullptr;
  if (!dst.data || !src.data) return;
  // Columns and rows of the rectangle that every picture involved holds.
  int64_t c0 = 0, c1 = w, r0 = 0, r1 = h;
  ClipRange(x, dst.width, c0, c1);
  ClipRange(source.x, src.width, c0, c1);
  ClipRange(y, dst.height, r0, r1);
  ClipToFrameRows(dst.data, y, r0, r1);
  if (source.rowsAdvance) {
    ClipRange(source.y, src.height, r0, r1);
  } else if (source.y < 0 || source.y >= src.height) {
    return;
  }
  if (masked) {
    ClipRange(source.maskX, source.mask.width, c0, c1);
    ClipRange(source.maskY, source.mask.height, r0, r1);
  }
  if (c0 >= c1 || r0 >= r1) return;
  const size_t bytes = size_t(c1 - c0) * 3;
  // From the rectangle's bottom row up: the buffer rows then follow each other in memory.
  auto step = [](const ConstPixelView& view, bool advance) {
    const ptrdiff_t row = ptrdiff_t(view.width) * 3;
    return !advance ? 0 : view.topDown ? -row : row;
  };
  const int64_t bottom = r1 - 1;
  const int rows = int(r1 - r0);
  uint8_t* d = dst.data + PixelOffset(dst.width, dst.height, int(x + c0), int(y + bottom));
  const ptrdiff_t dstStep = ptrdiff_t(dst.width) * 3;
  const int srcRow = source.rowsAdvance ? int(source.y + bottom) : source.y;
  const uint8_t* s = src.data + PixelOffset(src, int(source.x + c0), srcRow);
  const ptrdiff_t srcStep = step(src, source.rowsAdvance);
  const uint8_t* m = nullptr;
  ptrdiff_t maskStep = 0;
  if (masked) {
    m = source.mask.data + PixelOffset(source.mask, int(source.maskX + c0), int(source.maskY + bottom));
    maskStep = step(source.mask, true);
  }
  // Spans of whole blocks, the usual case: the blender takes all the rows at once.
  if (bytes % 8 == 0) {
    BlendRows(d, dstStep, s, srcStep, m, maskStep, bytes, rows, alpha);
    return;
  }
  for (int k = 0; k < rows; ++k)
    BlendSpan(d + k * dstStep, s + k * srcStep, m ? m + k * maskStep : nullptr, bytes, alpha);
}

void CopyRect(PixelView dst, int dx, int dy, ConstPixelView src, int sx, int sy, int w, int h) {
  if (!dst.data || !src.data || w <= 0 || h <= 0) return;
  int64_t r0 = 0, r1 = h, c0 = 0, c1 = w;
  ClipRange(dy, dst.height, r0, r1);
  ClipToFrameRows(dst.data, dy, r0, r1);
  ClipRange(sy, src.height, r0, r1);
  ClipRange(dx, dst.width, c0, c1);
  ClipRange(sx, src.width, c0, c1);
  if (r0 >= r1 || c0 >= c1) return;
  const size_t bytes = size_t(c1 - c0) * 3;
  for (int64_t r = r0; r < r1; ++r)
    std::memcpy(dst.data + PixelOffset(dst.width, dst.height, int(dx + c0), int(dy + r)),
                src.data + PixelOffset(src, int(sx + c0), int(sy + r)), bytes);
}

void BlendRectMasked(PixelView dst, int x, int y, int w, int h, ConstPixelView colour, ConstPixelView mask,
                     int srcX, int srcY, int alpha) {
  // Without its mask a masked picture is not drawn at all, rather than drawn opaque.
  if (!mask.data) return;
  BlitSource source;
  source.colour = colour;
  source.x = srcX;
  source.y = srcY;
  source.mask = mask;
  source.maskX = srcX;
  source.maskY = srcY;
  BlendRect(dst, x, y, w, h, source, alpha);
}

void BlendRectPlain(PixelView dst, int x, int y, int w, int h, ConstPixelView colour, int srcX, int srcY,
                    int alpha) {
  BlitSource source;
  source.colour = colour;
  source.x = srcX;
  source.y = srcY;
  BlendRect(dst, x, y, w, h, source, alpha);
}

void BlendBuffer(PixelBuffer& dst, const PixelBuffer& src, size_t bytes, int alpha) {
  // A count that is not whole blocks blends nothing, clipped or not.
  if (bytes == 0 || bytes % 8 != 0 || dst.size() < bytes || src.size() < bytes) return;
  size_t lo = 0, hi = 0;
  ClipToFrameBytes(std::as_const(dst).data(), bytes, lo, hi);
  if (hi > lo) BlendBytes(dst.data() + lo, src.data() + lo, hi - lo, alpha);
}

void BlendBufferMasked(PixelBuffer& dst, const PixelBuffer& src, const PixelBuffer& mask, size_t bytes, int alpha) {
  if (bytes == 0 || bytes % 8 != 0 || dst.size() < bytes || src.size() < bytes || mask.size() < bytes) return;
  size_t lo = 0, hi = 0;
  ClipToFrameBytes(std::as_const(dst).data(), bytes, lo, hi);
  if (hi > lo) BlendBytesMasked(dst.data() + lo, src.data() + lo, mask.data() + lo, hi - lo, alpha);
}

void ClipFrameRows(FrameRows rows) { gFrameClip = {true, rows.first, rows.first + rows.count}; }

void UnclipFrameRows() { gFrameClip = {}; }

void ForEachFrameBand(int rows, const std::function<void()>& draw) {
  if (rows <= 0) return;
  const FrameClip before = gFrameClip;
  const int first = before.on ? std::max(0, before.first) : 0;
  const int end = before.on ? std::min(gFrameHeight, before.end) : gFrameHeight;
  for (int y = first; y < end; y += rows) {
    gFrameClip = {true, y, std::min(y + rows, end)};
    draw();
  }
  gFrameClip = before;
}
