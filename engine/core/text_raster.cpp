/*
 * Lays out Shift-JIS text on a grid of 26 cells per line and draws it as grey coverage into an
 * image of three bytes per pixel. CreateMessageFont comes first, once the screen width is known,
 * as it sets the grid, the font and the shared rasterizer. Both renderers walk the text in byte
 * pairs, obey its slash codes and restart the shared mark tables. RenderMessageText keeps to the
 * fixed cells; RenderMessageTextWithWidths can also store advance widths in gBacklog[0], which
 * ComputeCharOffsets then turns into x offsets and line numbers.
 */
#include "engine/core/text_raster.h"

#include <algorithm>
#include <utility>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/system_ini.h"
#include "engine/state/message_log.h"

int32_t gTextCellsPerLine = 26;
// Set before any render by SetTextGrid; the 800-wide value also keeps the line-break test defined.
int32_t gTextCellSize = 32;
platform::FontRequest gMessageFont;
// Cell positions of the "/w" codes from the latest render; entries at or past the count are stale.
std::array<int32_t, 10> gTextWaitMarks{};
int32_t gTextWaitMarkCount = 0;
std::array<int32_t, 4> gTextLineBreaks{};
int32_t gTextLineBreakCount = 0;
std::unique_ptr<GlyphRasterizer> gMessageRasterizer;

namespace {

constexpr int kLineCells = 26;
// Bytes per image row: 880 * 3 = 2640.
constexpr int kStride = kTextImageWidth * 3;
constexpr size_t kTextBufferBytes = size_t(kStride) * kTextImageHeight;
constexpr size_t kCharTableSize = 256;
// Advance width that marks a line break in the per-glyph width table.
constexpr int32_t kLineBreakWidth = 100;

// ＭＳ ゴシック
constexpr char kMessageFace[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

// Reads as 0 past the end, so a span without a terminator still ends the render loops.
uint8_t ByteAt(std::span<const char> text, size_t i) { return i < text.size() ? uint8_t(text[i]) : 0; }

// Maps a glyph level to a grey byte: level 3 gives 48, while level 8 is lifted to 160 instead of
// 128. The top level is caught before the multiplication, since 16 * 16 would wrap to 0 in a byte.
uint8_t CoverageOfLevel(uint8_t level) {
  if (level == 8) return 160;
  if (level >= platform::kGlyphLevelMax) return 255;
  return uint8_t(level * 16);
}

// Every pixel is clipped to the 880 x 160 buffer (and to the span): "/r" jumps and hung or wide
// glyphs may place a box partly or wholly outside it.
void DrawGlyph(const platform::GlyphBitmap& glyph, int left, int top, std::span<uint8_t> buffer) {
  const int width = int(glyph.metrics.blackBoxX), height = int(glyph.metrics.blackBoxY);
  for (int row = 0; row < height; ++row) {
    const int y = top + row;
    if (y < 0 || y >= kTextImageHeight) continue;
    const uint8_t* levels = glyph.levels.data() + size_t(row) * size_t(glyph.pitch);
    for (int col = 0; col < width; ++col) {
      const int x = left + col;
      // Level 0 leaves the pixel as it was, so the empty part of a box does not erase a
      // neighbouring glyph it overlaps.
      if (levels[col] == 0 || x < 0 || x >= kTextImageWidth) continue;
      const size_t at = size_t(y) * kStride + size_t(x) * 3;
      if (at + 3 > buffer.size()) continue;
      const uint8_t value = CoverageOfLevel(levels[col]);
      buffer[at] = buffer[at + 1] = buffer[at + 2] = value;
    }
  }
}

void DrawCurrentGlyph(int left, int top, std::span<uint8_t> buffer) {
  if (gMessageRasterizer) DrawGlyph(gMessageRasterizer->glyph(), left, top, buffer);
}

// The current glyph's black-box width, 0 when the font gave none.
int RenderCurrentGlyph(uint16_t code) {
  if (!gMessageRasterizer || !gMessageRasterizer->RenderGlyph(code)) return 0;
  return int(gMessageRasterizer->glyph().metrics.blackBoxX);
}

int GlyphTop(int cellTop, int nudge) {
  if (!gMessageRasterizer) return cellTop + nudge;
  // Cell top plus ascent is the baseline, and originY is how far the box top lies above it. With
  // cell top 32, ascent 20 and originY 18 the box starts at 34.
  return cellTop + nudge + gMessageRasterizer->ascent() - gMessageRasterizer->glyph().metrics.originY;
}

void StartMarks() {
  gTextWaitMarkCount = 0;
  gTextLineBreakCount = 0;
}

void RecordWaitMark(int p) {
  // Once the table is full, further marks are dropped.
  if (gTextWaitMarkCount < int32_t(gTextWaitMarks.size())) gTextWaitMarks[size_t(gTextWaitMarkCount++)] = p;
}

void RecordLineBreak(int p) {
  if (gTextLineBreakCount < int32_t(gTextLineBreaks.size())) gTextLineBreaks[size_t(gTextLineBreakCount++)] = p;
}

void ClearTextBuffer(std::span<uint8_t> buffer) {
  std::fill_n(buffer.begin(), std::min(buffer.size(), kTextBufferBytes), uint8_t(0));
}

// Changes the caller's text in place. Both forms take two bytes, so later pairs stay aligned, and
// the renderers must call this before they read the pair so that the "/s" branch handles it.
void RewriteIdeographicSpace(std::span<char> text, size_t i) {
  if (ByteAt(text, i) == 0x81 && ByteAt(text, i + 1) == 0x40) {
    text[i] = '/';
    text[i + 1] = 's';
  }
}

// Slack of a narrow glyph (font height - box width > 12), which would look lost centred in its cell:
// the marks and letters below are set by hand, anything else is left-aligned.
int NarrowGlyphSlack(uint16_t code, int s, int& nudge) {
  switch (code) {
    case 0x8179:  // 【
      return s + 16;
    case 0x8341:  // ア
    case 0x8149:  // ！
    case 0x8169:  // （
    case 0x816A:  // ）
      return s;
    case 0x8175:  // 「
    case 0x8177:  // 『
      return s + 8;
    case 0x8176:  // 」
    case 0x8178:  // 』
      return s - 10;
    case 0x8145:  // ・
    case 0x8250:  // １
      return s + 1;
    case 0x8268:  // Ｉ
    case 0x8167:  // “
    case 0x8168:  // ”
      return s + 3;
    case 0x8146:  // ：
      nudge = -2;
      return s + 2;
    case 0x8286:  // ｆ
    case 0x8289:  // ｉ
    case 0x828A:  // ｊ
    case 0x828C:  // ｌ
    case 0x8292:  // ｒ
    case 0x8294:  // ｔ
      return s + 2;
    default:
      return 0;
  }
}

// 、。？！）」』 may not start a line; they hang right of the previous line's last cell. Before a
// character beginning with 0x81 only ） and 』 still hang.
bool HangsAtLineStart(uint8_t first, uint8_t second, uint8_t nextFirst) {
  if (first != 0x81) return false;
  switch (second) {
    case 0x41:  // 、
    case 0x42:  // 。
    case 0x48:  // ？
    case 0x49:  // ！
    case 0x76:  // 」
      return nextFirst != 0x81;
    case 0x6A:  // ）
    case 0x78:  // 』
      return true;
    default:
      return false;
  }
}

// Null outside the 256 entries: longer text is still drawn, but its widths are not stored.
int32_t* WidthEntry(int p) {
  if (p < 0 || size_t(p) >= kCharTableSize) return nullptr;
  return &gBacklog[0].charX[size_t(p)];
}

}  // namespace

void GlyphRasterizer::Init() {
  font_.reset();
  glyph_ = {};
  ascent_ = 0;
}

void GlyphRasterizer::Destroy() { Init(); }

// Takes ownership of the font and caches its ascent; a null font leaves the rasterizer empty.
void GlyphRasterizer::SelectFont(std::unique_ptr<platform::GlyphFont> font) {
  font_ = std::move(font);
  ascent_ = font_ ? font_->Ascent() : 0;
}

// Returns 0 on success and 1 on failure, the reverse of RenderGlyph. A failure keeps the font
// selected before.
int GlyphRasterizer::CreateGlyphFont(const platform::FontRequest& request) {
  std::unique_ptr<platform::GlyphFont> font = platform::CreateGlyphFont(request);
  if (!font) return 1;
  SelectFont(std::move(font));
  return 0;
}

int GlyphRasterizer::RenderGlyph(uint16_t code) {
  // Cleared first, so a code that fails to render cannot draw the previous glyph again.
  glyph_ = {};
  if (!font_ || !font_->RenderGlyph(code, glyph_)) {
    glyph_ = {};
    return 0;
  }
  // A bitmap shorter than its box would be read past its end.
  if (glyph_.pitch < int(glyph_.metrics.blackBoxX) ||
      glyph_.levels.size() < size_t(glyph_.pitch) * glyph_.metrics.blackBoxY) {
    glyph_ = {};
    return 0;
  }
  return 1;
}

void SetTextGrid(bool wide) {
  gTextCellsPerLine = kLineCells;
  // A full line is 26 * 32 = 832 or 26 * 24 = 624 pixels wide; the 880 pixel image leaves room
  // beyond it for a hung mark.
  gTextCellSize = wide ? 32 : 24;
}

void CreateMessageFont(platform::WindowHandle window) {
  const bool wide = gScreenWidth != 640;
  SetTextGrid(wide);
  gMessageRasterizer = std::make_unique<GlyphRasterizer>();
  gMessageRasterizer->Init();
  gMessageFont = platform::FontRequest{};
  gMessageFont.height = wide ? 24 : 20;
  gMessageFont.weight = 400;
  gMessageFont.faceSjis = kMessageFace;
  gMessageRasterizer->CreateGlyphFont(gMessageFont);
}

void DestroyMessageFont() {
  if (gMessageRasterizer) gMessageRasterizer->Destroy();
  gMessageRasterizer.reset();
}

// Returns the cell position after the last character, with spaces and line jumps counted. A glyph
// the font lacks still takes its cell.
int RenderMessageText(std::span<char> text, std::span<uint8_t> buffer, bool clear) {
  if (clear) ClearTextBuffer(buffer);
  StartMarks();
  const int cell = gTextCellSize;
  int p = 0;
  for (size_t i = 0;; i += 2) {
    RewriteIdeographicSpace(text, i);
    const uint8_t first = ByteAt(text, i), second = ByteAt(text, i + 1);
    // A NUL in either byte ends the text: a lone byte before the end is dropped, never read past.
    if (first == 0 || second == 0) return p;
    if (first == '/') {
      if (second == 'r') {
        if (p % cell > 6) RecordLineBreak(p);
        const int line = p / kLineCells;
        // Moves to the start of the next line, unless the text has just filled a line and already
        // stands there: 30 goes to 52, 26 stays at 26. At position 0 it does move, to 26, leaving
        // an empty first line.
        if (line == 0 || p % kLineCells != 0) p = (line + 1) * kLineCells;
      } else if (second == 's') {
        ++p;
      } else if (second == 'w') {
        RecordWaitMark(p);
      }
      // Other slash codes are swallowed without moving the position.
      continue;
    }

    const uint16_t code = GlyphRasterizer::GetCharCode(first, second);
    const int width = RenderCurrentGlyph(code);
    int x0 = (p % kLineCells) * cell, y0 = (p / kLineCells) * cell;
    // Spare width in the font's height, halved below to centre the glyph: height 24 and box width
    // 20 give 4, so 2 pixels on the left.
    int s = gMessageFont.height - width, d = 0;
    if (s <= 12) {
      if (code == 0x815C) d = -3;  // ―
    } else {
      s = NarrowGlyphSlack(code, s, d);
      // ２ and ７ (0x8256), left-aligned by the table, are centred by hand on the wide screen.
      if (gScreenWidth == 800 && (code == 0x8251 || code == 0x8256)) s += 14;
    }
    if (p % kLineCells == 0 && HangsAtLineStart(first, second, ByteAt(text, i + 2))) {
      // Dividing by 27 instead of 26 picks the line before: 26 / 27 = 0 and 52 / 27 = 1. The
      // decrement cancels the increment after drawing, so the next character still gets the first
      // cell of the new line.
      y0 = (p / 27) * cell;
      x0 = kLineCells * cell;
      s -= 10;
      --p;
    }
    DrawCurrentGlyph(x0 + s / 2, GlyphTop(y0, d), buffer);
    ++p;
  }
}

int RenderMessageTextWithWidths(std::span<char> text, std::span<uint8_t> buffer, bool clear, bool recordWidths) {
  if (clear) ClearTextBuffer(buffer);
  StartMarks();
  const int cell = gTextCellSize;
  // The width table belongs to record 0, so it is left alone while another backlog index is
  // selected.
  const bool live = gBacklogIndex == 0;
  int p = 0;
  for (size_t i = 0;; i += 2) {
    RewriteIdeographicSpace(text, i);
    const uint8_t first = ByteAt(text, i), second = ByteAt(text, i + 1);
    if (first == 0 || second == 0) return p;
    if (first == '/') {
      if (second == 'r') {
        // The break mark is written even when recordWidths is false. Here "/r" takes one position
        // of its own and does not jump to the next row, so the table keeps one entry per position.
        if (int32_t* w = WidthEntry(p); w && live) *w = kLineBreakWidth;
        ++p;
        if (p % cell > 6) RecordLineBreak(p);
      } else if (second == 's') {
        if (int32_t* w = WidthEntry(p); w && recordWidths && live) *w = 8;
        ++p;
      } else if (second == 'w') {
        RecordWaitMark(p);
      }
      continue;
    }

    const uint16_t code = GlyphRasterizer::GetCharCode(first, second);
    const int width = RenderCurrentGlyph(code);
    int s = gMessageFont.height - width;
    if (recordWidths) {
      int32_t* w = live ? WidthEntry(p) : nullptr;
      int32_t extra = 0;
      // With recorded widths the glyph is left-aligned apart from the shifts below, instead of
      // centred in its cell.
      s = 0;
      switch (code) {
        case 0x8149:  // ！
          s = 6;
          extra = 4;
          break;
        case 0x8289:  // ｉ
          s += 2;
          extra = 1;
          break;
        case 0x8175:  // 「
          s += 24;
          extra = 14;
          break;
        case 0x8176:  // 」
          s += 2;
          break;
        default:
          break;
      }
      // The advance is box width plus 3 plus the extra: a ！ 4 pixels wide stores 4 + 3 + 4 = 11
      // and is drawn 3 pixels in.
      if (w) *w = width + 3 + extra;
    }
    const int x0 = (p % kLineCells) * cell, y0 = (p / kLineCells) * cell;
    DrawCurrentGlyph(x0 + s / 2, GlyphTop(y0, 0), buffer);
    ++p;
  }
}

void ComputeCharOffsets() {
  MessageRecord& record = gBacklog[0];
  // Clamped because value5 comes from the layer and must not index past the table.
  const int count = std::clamp<int32_t>(gLayers[LayerText].value5, 0, int32_t(kCharTableSize));
  int32_t x = 0, line = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t width = record.charX[size_t(i)];
    record.charX[size_t(i)] = x;
    record.charLine[size_t(i)] = line;
    if (width == kLineBreakWidth) {
      x = 0;
      ++line;
    } else {
      x += width;
    }
  }
}

void ResetTextRaster() {
  DestroyMessageFont();
  gTextCellsPerLine = kLineCells;
  gTextCellSize = 32;
  gMessageFont = platform::FontRequest{};
  gTextWaitMarks.fill(0);
  gTextLineBreaks.fill(0);
  StartMarks();
}
