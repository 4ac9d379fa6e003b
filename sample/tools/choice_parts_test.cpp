#include "sample/tools/choice_parts.h"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "sample/tools/pictures.h"

namespace {

using sample::Canvas;

struct Rect {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where the engine cuts the choice pictures from the parts sheet: the lit look, the box, the box of a
// taken item (all within columns 76 .. 739), and the block that colours the captions.
constexpr Rect kChoiceRows{76, 0, 664, 144};
constexpr Rect kCaptionColour{800 - 32, 127, 32, 31};
// The name-plate cells 1 and 2 share the top rows with the lit look.
constexpr Rect kNamePlates{136, 0, 272, 34};

Canvas DrawnParts() {
  Canvas c(800, 600, {0, 0, 0, 0});
  sample::DrawChoiceParts(c);
  return c;
}

TEST(ChoiceParts, StayInTheirRowsAndLeaveTheNamePlateCellsAlone) {
  const Canvas c = DrawnParts();
  int strays = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const bool ours = (kChoiceRows.Holds(x, y) && !kNamePlates.Holds(x, y)) || kCaptionColour.Holds(x, y);
      if (!ours && c.Get(x, y).a != 0 && ++strays <= 5) ADD_FAILURE() << "a pixel at " << x << ", " << y;
    }
  EXPECT_EQ(strays, 0);
}

// Both cuts of a box (664 wide from 76, and 656 from 80 for timed choices and the side slide) show
// an opaque box along the caption's rows, and the lit look marks both ends of the box.
TEST(ChoiceParts, BoxesCoverTheCaptionRowsOfEveryCut) {
  const Canvas c = DrawnParts();
  struct Case {
    const char* what;
    int top;
  };
  for (const Case k : {Case{"box", 48}, Case{"taken box", 96}}) {
    SCOPED_TRACE(k.what);
    for (int y = k.top + 12; y <= k.top + 36; ++y)
      for (int x = 86; x < 730; x += 4) ASSERT_GE(c.Get(x, y).a, 200) << x << ", " << y;
  }
  int leftEnd = 0, rightEnd = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 76; x < 136; ++x) leftEnd += c.Get(x, y).a == 255;
    for (int x = 680; x < 740; ++x) rightEnd += c.Get(x, y).a == 255;
  }
  EXPECT_GT(leftEnd, 100);
  EXPECT_GT(rightEnd, 100);
}

// The captions are drawn in the colours of this block, row by row: light enough to read on the box.
TEST(ChoiceParts, CaptionColourIsLight) {
  const Canvas c = DrawnParts();
  for (int y = kCaptionColour.y; y < kCaptionColour.y + kCaptionColour.h; ++y)
    for (int x = kCaptionColour.x; x < kCaptionColour.x + kCaptionColour.w; ++x) {
      const sample::Rgba p = c.Get(x, y);
      ASSERT_EQ(p.a, 255) << x << ", " << y;
      ASSERT_GE(std::min({p.r, p.g, p.b}), 190) << x << ", " << y;
    }
}

// Where the engine cuts a timed choice's count-down from the parts sheet: the bar, the picture that
// blinks on it, the mark of a step left and the band of the expired time; the text rows' marker lies
// across the bar and the band.
constexpr Rect kCountdown[] = {{0, 340, 800, 32}, {643, 308, 112, 32}, {400, 300, 16, 20}, {0, 372, 800, 32}};

bool Same(sample::Rgba a, sample::Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// On the whole sheet, the count-down's places show the count-down and nothing else of the sheet (a
// name plate or a title button there would stand in the bar), and its art keeps to those places.
TEST(ChoiceParts, CountdownHasItsPlacesOfTheSheetToItself) {
  const Canvas sheet = sample::DrawPartsSheet();
  Canvas alone(800, 600, {0, 0, 0, 0});
  sample::DrawCountdownParts(alone);
  int strays = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool ours = std::any_of(std::begin(kCountdown), std::end(kCountdown),
                                    [&](const Rect& r) { return r.Holds(x, y); });
      const bool wrong = ours ? !Same(sheet.Get(x, y), alone.Get(x, y)) : alone.Get(x, y).a != 0;
      if (wrong && ++strays <= 5) ADD_FAILURE() << "a pixel at " << x << ", " << y;
    }
  EXPECT_EQ(strays, 0);
  // The mark is a pip inside its cell, the bar's rail lies across the whole width with the plates at
  // its ends, and the expired band covers all of the bar below its rail.
  EXPECT_EQ(alone.Get(400, 300).a, 0);
  EXPECT_EQ(alone.Get(407, 311).a, 255);
  for (int x : {0, 399, 799}) {
    EXPECT_GE(alone.Get(x, 341).a, 200) << x;
    for (int y = 374; y < 404; ++y) ASSERT_GE(alone.Get(x, y).a, 200) << x << ", " << y;
  }
  for (int x : {0, 799}) EXPECT_GE(alone.Get(x, 355).a, 200) << x;
}

// The marker of a timed choice of text rows is cut 24 x 24 from (96 + 24 f, 350): frames 0 to 3 while
// it slides, the ten cells in turn once the time has run out. Each cell is the marker alone, with
// nothing of the bar around it (a dark tile slid over the scene), and the cells after the slide's
// frames are empty.
TEST(ChoiceParts, TextRowsMarkerCellsHoldTheMarkerAlone) {
  const Canvas sheet = sample::DrawPartsSheet();
  for (int cell = 0; cell < 10; ++cell) {
    SCOPED_TRACE(cell);
    const int x0 = 96 + 24 * cell, y0 = 350;
    int ink = 0, edge = 0;
    for (int y = y0; y < y0 + 24; ++y)
      for (int x = x0; x < x0 + 24; ++x) {
        if (sheet.Get(x, y).a == 0) continue;
        ++ink;
        edge += x == x0 || x == x0 + 23 || y == y0 || y == y0 + 23;
      }
    EXPECT_EQ(edge, 0) << "the cell's edge is drawn: a tile, not a marker";
    if (cell < 4) {
      EXPECT_GE(ink, 40) << "no marker in a frame of the slide";
    } else {
      EXPECT_EQ(ink, 0);
    }
  }
}

}  // namespace
