#include "sample/tools/choice_parts.h"

#include <utility>

namespace sample {
namespace {

// Every box rectangle the engine cuts is 48 rows high within the columns 76 .. 739: the unrolled and
// split boxes take 664 columns from 76, the boxes of a timed choice and of the side slide 656 from 80.
// The art keeps to 80 .. 735 so that both cuts show a whole box.
constexpr int kBoxLeft = 80, kBoxWidth = 656, kBoxHeight = 48;
constexpr int kBoxRow = 48, kTakenRow = 96, kLitRow = 0;

// The caption text starts at screen x 182, 106 columns into a box at x 76; the mark sits left of it.
constexpr int kMarkX = 134;

void DrawBox(Canvas& c, int top, Rgba edge, Rgba fill, Rgba shine) {
  c.FillRoundRect(kBoxLeft, top + 2, kBoxWidth, kBoxHeight - 4, 10, edge);
  c.FillRoundRect(kBoxLeft + 2, top + 4, kBoxWidth - 4, kBoxHeight - 8, 8, fill);
  // A lighter band along the top edge, as on the name plates' glass.
  c.PaintRect(kBoxLeft + 12, top + 6, kBoxWidth - 24, 2, shine);
}

void DrawDiamond(Canvas& c, int cx, int cy, int r, Rgba ink) {
  c.PaintTriangle(cx - r, cy, cx + r, cy, cx, cy - r, ink);
  c.PaintTriangle(cx - r, cy, cx + r, cy, cx, cy + r, ink);
}

// The lit look is laid over the hovered box, texts included, so it is only a frame: brackets at the
// corners and a pointer at each end. It leaves out the two name-plate cells (136 .. 407, rows 0 .. 33)
// that share these rows of the sheet.
void DrawLitLook(Canvas& c) {
  const Rgba glow{255, 236, 180, 255}, soft{255, 220, 140, 150};
  const int top = kLitRow, bottom = kLitRow + kBoxHeight - 1;
  const int left = kBoxLeft - 2, right = kBoxLeft + kBoxWidth + 1;  // just outside the box's edge
  for (int side = 0; side < 2; ++side) {
    const int x0 = side == 0 ? left : right - 47;
    c.FillRect(x0, top, 48, 3, glow);         // top bracket
    c.FillRect(x0, bottom - 2, 48, 3, glow);  // bottom bracket
    c.FillRect(side == 0 ? left : right - 2, top, 3, kBoxHeight, glow);
    c.FillRect(side == 0 ? left + 3 : right - 5, top + 3, 1, kBoxHeight - 6, soft);
  }
  // Pointers in the box's end margins, aimed at the caption.
  const int mid = top + kBoxHeight / 2;
  c.PaintTriangle(left + 8, mid - 9, left + 8, mid + 9, left + 20, mid, glow);
  c.PaintTriangle(right - 8, mid - 9, right - 8, mid + 9, right - 20, mid, glow);
}

// The count-down of a timed box choice, all of it across the screen's rows 400 .. 431: the bar
// (sheet rows 340 .. 371, the whole width), the picture that blinks on every other step over its right
// end (112 x 32 at 643, rows 308 .. 339), the mark shown once per step left (16 x 20 at 400, 300; the
// marks stand right to left from x 627, rows 406 .. 425) and the band that covers the bar once the time
// has run out (rows 372 .. 403, unrolled from its top).
//
// The marker of a timed choice of text rows is cut from the same rows: 24 x 24 cells from (96, 350),
// frame f of its slide at 96 + 24 f (f = 0 .. 3), and for a moment after its time has run out each
// of the ten cells in turn. So that each cell is the marker alone, the bar is open from x 96 to its
// clock: a rail along its top, the label's plate at its left, the clock's at its right, and the marks
// standing over the scene between them; the band's top two rows are left clear.
constexpr int kBarTop = 340, kBarHeight = 32, kOpenLeft = 96, kClockLeft = 643;
constexpr Rgba kBarEdge{170, 190, 250, 235}, kBarFill{16, 22, 52, 200};

void DrawCountdownBar(Canvas& c) {
  const int top = kBarTop, h = kBarHeight;
  c.FillRect(0, top, c.width(), 2, kBarEdge);
  c.FillRect(0, top + 2, c.width(), 2, kBarFill);
  for (const auto& [x, w] : {std::pair{0, kOpenLeft}, std::pair{kClockLeft, c.width() - kClockLeft}}) {
    c.FillRect(x, top + 4, w, h - 4, kBarFill);
    c.FillRect(x, top + h - 2, w, 2, kBarEdge);
  }
  c.FillRect(kOpenLeft - 2, top + 4, 2, h - 4, kBarEdge);
  c.FillRect(kClockLeft, top + 4, 2, h - 4, kBarEdge);
  c.PaintText(20, top + 9, "TIME", 2, {220, 228, 255, 255});
  // A still clock face where the blinking picture comes and goes.
  c.PaintDisc(663, top + 16, 10, {170, 190, 250, 255});
  c.PaintDisc(663, top + 16, 8, {28, 38, 80, 255});
  c.PaintRect(662, top + 10, 2, 7, {220, 228, 255, 255});
  c.PaintRect(662, top + 15, 6, 2, {220, 228, 255, 255});
}

// The text rows' marker: a pointer that pushes on to the right, frame by frame, drawn low in its cell
// (below the rows where the count-down's marks stand over the same place of the bar). The cells after
// the fourth stay empty, so the marker goes out once the time has run out.
void DrawRowsMarker(Canvas& c) {
  const int push[4] = {0, 1, 2, 1};
  for (int f = 0; f < 4; ++f) {
    const int x = kOpenLeft + 24 * f + 6 + push[f], mid = 365;
    c.PaintTriangle(x - 2, mid - 6, x - 2, mid + 6, x + 11, mid, {60, 36, 20, 235});
    c.PaintTriangle(x, mid - 4, x, mid + 4, x + 8, mid, Mix({255, 190, 100, 255}, {255, 244, 210, 255}, push[f], 2));
  }
}

// Lit over the still clock on every other step: the clock turns amber and says so.
void DrawCountdownBlink(Canvas& c) {
  const int x = 643, top = 308, h = 32;
  c.FillRoundRect(x + 2, top + 3, 108, h - 6, 8, {255, 200, 120, 245});
  c.FillRoundRect(x + 4, top + 5, 104, h - 10, 6, {200, 110, 40, 245});
  c.PaintDisc(x + 20, top + 16, 10, {255, 236, 180, 255});
  c.PaintDisc(x + 20, top + 16, 8, {120, 50, 20, 255});
  c.PaintRect(x + 19, top + 10, 2, 7, {255, 236, 180, 255});
  c.PaintRect(x + 19, top + 15, 6, 2, {255, 236, 180, 255});
  c.PaintText(x + 38, top + 9, "HURRY", 2, {255, 255, 255, 255});
}

// One step left: a pip in the middle of its 16 x 20 cell, the cell's top rows left clear (a name
// plate cell of the sheet ends just above them).
void DrawCountdownMark(Canvas& c) {
  const int x = 400, top = 300;
  c.FillRoundRect(x + 3, top + 6, 10, 10, 3, {255, 236, 180, 255});
  c.FillRoundRect(x + 5, top + 8, 6, 6, 2, {255, 200, 120, 255});
}

// The time is up: a red band with its word, over the whole bar but its rail (the band's top two rows
// are the marker cells' last).
void DrawCountdownExpired(Canvas& c) {
  const int top = 372, h = 32;
  c.FillRect(0, top + 2, c.width(), h - 2, {150, 30, 40, 230});
  c.FillRect(0, top + 2, c.width(), 2, {255, 190, 180, 245});
  c.FillRect(0, top + h - 2, c.width(), 2, {255, 190, 180, 245});
  const char* word = "TIME UP";
  c.PaintText((c.width() - Canvas::TextWidth(word, 2)) / 2, top + 9, word, 2, {255, 255, 255, 255});
}

}  // namespace

void DrawCountdownParts(Canvas& c) {
  DrawCountdownBar(c);
  DrawCountdownBlink(c);
  DrawCountdownMark(c);
  DrawCountdownExpired(c);
  DrawRowsMarker(c);
}

void DrawChoiceParts(Canvas& c) {
  // The box of an item not taken yet, and the darker one of an item already taken (or of a choice
  // that asks for the other look).
  DrawBox(c, kBoxRow, {170, 190, 250, 255}, {28, 38, 80, 225}, {90, 110, 180, 200});
  DrawDiamond(c, kMarkX + 6, kBoxRow + kBoxHeight / 2, 6, {255, 236, 180, 255});
  DrawBox(c, kTakenRow, {130, 130, 150, 255}, {44, 44, 58, 225}, {80, 80, 100, 200});
  // A tick: this way was taken before.
  const int ty = kTakenRow + kBoxHeight / 2;
  c.PaintTriangle(kMarkX, ty, kMarkX + 4, ty + 6, kMarkX + 4, ty + 2, {170, 200, 170, 255});
  c.PaintTriangle(kMarkX + 4, ty + 6, kMarkX + 14, ty - 7, kMarkX + 4, ty + 2, {170, 200, 170, 255});
  DrawLitLook(c);

  // The captions take their colour from the 32 x 31 block at (W - 32, 127): white, warming a little
  // towards the bottom of the letters.
  c.VerticalGradient(c.width() - 32, 127, 32, 31, {255, 255, 255, 255}, {255, 238, 205, 255});
}

}  // namespace sample
