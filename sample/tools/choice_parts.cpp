#include "sample/tools/choice_parts.h"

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

}  // namespace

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
