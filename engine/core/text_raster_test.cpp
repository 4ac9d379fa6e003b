#include "engine/core/text_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/core/system_ini.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "platform/headless.h"

namespace {

constexpr size_t kTextBytes = size_t(kTextImageWidth) * kTextImageHeight * 3;

// Shift-JIS characters of the tests.
const std::string kA = "\x82\xa0";          // あ
const std::string kI = "\x82\xa2";          // い
const std::string kOpenQuote = "\x81\x75";  // 「

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Sjis(uint16_t code) { return {char(code >> 8), char(code & 0xFF)}; }

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << "," << p.y << ")"; }

struct Box {
  int left, top, right, bottom;  // inclusive
};

// The inked regions of a coverage buffer, each a glyph box of the fake font, ordered by their top
// row and then their left column.
std::vector<Box> InkBoxes(const std::vector<uint8_t>& buffer) {
  const int w = kTextImageWidth, h = kTextImageHeight;
  auto inked = [&](int x, int y) { return buffer[(size_t(y) * w + size_t(x)) * 3] != 0; };
  std::vector<uint8_t> seen(size_t(w) * h, 0);
  std::vector<Box> boxes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inked(x, y) || seen[size_t(y) * w + x]) continue;
      Box box{x, y, x, y};
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        box = {std::min(box.left, cx), std::min(box.top, cy), std::max(box.right, cx), std::max(box.bottom, cy)};
        const std::pair<int, int> next[] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (auto [nx, ny] : next) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[size_t(ny) * w + nx] || !inked(nx, ny)) continue;
          seen[size_t(ny) * w + nx] = 1;
          stack.push_back({nx, ny});
        }
      }
      boxes.push_back(box);
    }
  std::sort(boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b) { return std::pair(a.top, a.left) < std::pair(b.top, b.left); });
  return boxes;
}

std::vector<Point> TopLefts(const std::vector<uint8_t>& buffer) {
  std::vector<Point> points;
  for (const Box& b : InkBoxes(buffer)) points.push_back({b.left, b.top});
  return points;
}

// Where the fake font's 20 x 20 box of a full-width character lands in cell n of the 800 layout:
// centred (slack 4) and 2 rows down (ascent 21, origin 19).
Point CellGlyph(int n) { return {(n % 26) * 32 + 2, (n / 26) * 32 + 2}; }

std::vector<Point> CellGlyphs(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<Point> points;
  for (auto [first, last] : ranges)
    for (int n = first; n <= last; ++n) points.push_back(CellGlyph(n));
  return points;
}

class TextRasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_fixture::StartHeadlessEngine();
    CreateMessageFont(1);
    buffer.assign(kTextBytes + 8, 0);
  }
  void TearDown() override { ResetEngineForRun(); }
  void UseScreen(int width, int height) {
    gScreenWidth = width;
    gScreenHeight = height;
    DestroyMessageFont();
    CreateMessageFont(1);
  }
  int Render(std::string text, bool clear = true) { return RenderMessageText(text, buffer, clear); }
  int RenderWidths(std::string text, bool recordWidths) {
    return RenderMessageTextWithWidths(text, buffer, true, recordWidths);
  }
  uint8_t Pixel(int x, int y) const { return buffer[(size_t(y) * kTextImageWidth + size_t(x)) * 3]; }

  std::vector<uint8_t> buffer;
};

TEST_F(TextRasterTest, MessageFontFollowsTheScreenWidth) {
  const std::string kFace = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
  struct Case { int width, height, font, cell; };
  for (const Case& c : {Case{800, 600, 24, 32}, Case{640, 480, 20, 24}}) {
    platform::InstallHeadless();
    UseScreen(c.width, c.height);
    EXPECT_EQ(gTextCellsPerLine, 26);
    EXPECT_EQ(gTextCellSize, c.cell);
    const std::vector<platform::FontRequest> requests = platform::HeadlessGlyphs().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].height, c.font);
    EXPECT_EQ(requests[0].weight, 400);
    EXPECT_EQ(requests[0].faceSjis, kFace);
    ASSERT_TRUE(gMessageRasterizer);
    EXPECT_EQ(gMessageRasterizer->ascent(), c.font - 3);
  }
  DestroyMessageFont();
  EXPECT_FALSE(gMessageRasterizer);
}

// Without a font every glyph is skipped, but the page is still laid out.
TEST_F(TextRasterTest, WithoutAFontTheTextIsLaidOutUninked) {
  platform::HeadlessGlyphs().SetCreateFails(true);
  UseScreen(800, 600);
  ASSERT_TRUE(gMessageRasterizer);
  EXPECT_FALSE(gMessageRasterizer->hasFont());
  EXPECT_EQ(Render(kA + "/r" + kA + "/w" + kA), 28);
  EXPECT_EQ(gTextWaitMarkCount, 1);
  EXPECT_TRUE(InkBoxes(buffer).empty());
  // No rasteriser at all (before start-up) gives the same.
  DestroyMessageFont();
  EXPECT_EQ(Render(kA + kA), 2);
}

struct LayoutCase {
  const char* name;
  std::string text;
  int result;
  std::vector<Point> glyphs;
};

TEST_F(TextRasterTest, CodesLayTheTextOutInTheGrid) {
  const LayoutCase kCases[] = {
      {"/r at the start leaves line 0 empty", "/r" + kA, 27, CellGlyphs({{26, 26}})},
      {"/r right after the 26th character adds no line", Repeat(kA, 26) + "/r" + kA, 27, CellGlyphs({{0, 26}})},
      {"/r in the middle of a line", Repeat(kA, 10) + "/r" + kA, 27, CellGlyphs({{0, 9}, {26, 26}})},
      // The second code finds a line start and leaves it: one line down, as the reveal's cell grid has it.
      {"/r/r in the middle of a line", Repeat(kA, 10) + "/r/r" + kA, 27, CellGlyphs({{0, 9}, {26, 26}})},
      {"/r in the middle of line 1", Repeat(kA, 30) + "/r" + kA, 53, CellGlyphs({{0, 29}, {52, 52}})},
      {"/s takes a blank cell", "/s" + kA + "/s/s" + kA, 5, CellGlyphs({{1, 1}, {4, 4}})},
      {"ideographic space", "\x81\x40" + kA, 2, CellGlyphs({{1, 1}})},
      {"/w takes no cell", kA + "/w" + kA, 2, CellGlyphs({{0, 1}})},
      {"an unknown code takes no cell", "/x" + kA, 1, CellGlyphs({{0, 0}})},
      {"a lone byte at the end is dropped", kA + "X", 1, CellGlyphs({{0, 0}})},
      {"a slash at the end is dropped", kA + "/", 1, CellGlyphs({{0, 0}})},
      {"a NUL as second byte ends the text", kA + std::string("\x82\0", 2) + kA, 1, CellGlyphs({{0, 0}})},
      {"empty", "", 0, {}},
  };
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render(c.text), c.result);
    EXPECT_EQ(TopLefts(buffer), c.glyphs);
  }
}

TEST_F(TextRasterTest, IdeographicSpaceIsRewrittenInTheCallersText) {
  std::string text = kA + "\x81\x40" + kA;
  EXPECT_EQ(RenderMessageText(text, buffer, true), 3);
  EXPECT_EQ(text, kA + "/s" + kA);
}

TEST_F(TextRasterTest, TheTextEndsAtTheEndOfItsSpan) {
  // Exactly sized, without a terminator: a reader past the end shows under the address sanitizer.
  std::vector<char> text = {'\x82', '\xa0', '\x82', '\xa2', '/'};
  EXPECT_EQ(RenderMessageText(text, buffer, true), 2);
}

TEST_F(TextRasterTest, AGlyphTheFontLacksIsSkippedAndItsCellKept) {
  platform::HeadlessGlyphs().SetMissing(0x82A0);
  EXPECT_EQ(Render(kI + kA + kI), 3);
  EXPECT_EQ(TopLefts(buffer), CellGlyphs({{0, 0}, {2, 2}}));
  // Two ASCII letters make a pair that is no character: skipped, one cell.
  EXPECT_EQ(Render("AB" + kI), 2);
  EXPECT_EQ(TopLefts(buffer), CellGlyphs({{1, 1}}));
}

// 、。？！）」』 hang right of the previous line when they would start a line. The marks are 6
// pixels wide (narrow); x is the box's left column: 832 (just right of cell 25) plus half of the slack
// that the placement table gives, less 10.
TEST_F(TextRasterTest, ClosingMarksHangAtTheEndOfThePreviousLine) {
  struct Mark {
    const char* name;
    uint16_t code;
    int hungX;         // hung right of cell 25
    int cellX;         // drawn in cell 26 instead
    bool hangsBefore;  // still hangs before a character whose first byte is 0x81
  };
  const Mark kMarks[] = {
      {"comma", 0x8141, 827, 0, false},          {"full stop", 0x8142, 827, 0, false},
      {"question", 0x8148, 827, 0, false},       {"exclamation", 0x8149, 836, 9, false},
      {"close paren", 0x816A, 836, 9, true},     {"close quote", 0x8176, 831, 4, false},
      {"close double quote", 0x8178, 831, 4, true},
  };
  platform::HeadlessGlyphSource& glyphs = platform::HeadlessGlyphs();
  for (const Mark& m : kMarks) glyphs.SetBoxWidth(m.code, 6);
  glyphs.SetBoxWidth(0x8175, 6);  // 「: slack 18 + 8, so 13 right of its cell
  const std::vector<Point> line0 = CellGlyphs({{0, 25}});
  auto with = [](std::vector<Point> points, std::initializer_list<Point> more) {
    points.insert(points.end(), more);
    return points;
  };
  for (const Mark& m : kMarks) {
    SCOPED_TRACE(m.name);
    const std::string mark = Sjis(m.code);
    EXPECT_EQ(Render(Repeat(kA, 26) + mark + kA), 27);
    EXPECT_EQ(TopLefts(buffer), with(line0, {{m.hungX, 2}, CellGlyph(26)}));
    // A text that begins with the mark hangs it right of line 0 and starts at cell 0.
    EXPECT_EQ(Render(mark + kA), 1);
    EXPECT_EQ(TopLefts(buffer), (std::vector<Point>{CellGlyph(0), {m.hungX, 2}}));
    // Before 「 only ） and 』 hang.
    if (m.hangsBefore) {
      EXPECT_EQ(Render(Repeat(kA, 26) + mark + kOpenQuote), 27);
      EXPECT_EQ(TopLefts(buffer), with(line0, {{m.hungX, 2}, {13, 34}}));
    } else {
      EXPECT_EQ(Render(Repeat(kA, 26) + mark + kOpenQuote), 28);
      EXPECT_EQ(TopLefts(buffer), with(line0, {{m.cellX, 34}, {32 + 13, 34}}));
    }
    // The start of line 2 hangs on line 1.
    EXPECT_EQ(Render(Repeat(kA, 52) + mark + kA), 53);
    std::vector<Point> want = CellGlyphs({{0, 51}});
    want.insert(want.begin() + 52, Point{m.hungX, 34});
    want.push_back(CellGlyph(52));
    EXPECT_EQ(TopLefts(buffer), want);
    // A line start made by "/r" counts too.
    EXPECT_EQ(Render(kA + "/r" + mark + kA), 27);
    EXPECT_EQ(TopLefts(buffer), (std::vector<Point>{CellGlyph(0), {m.hungX, 2}, CellGlyph(26)}));
  }
  // An opening mark at a line start stays there.
  EXPECT_EQ(Render(Repeat(kA, 26) + kOpenQuote), 27);
  EXPECT_EQ(TopLefts(buffer), with(line0, {{13, 34}}));
}

// Each character drawn in cell 27 (x 32, y 32); the offsets of its box from the cell's corner.
TEST_F(TextRasterTest, SlackTablePlacesNarrowGlyphs) {
  struct SlackCase {
    const char* name;
    uint16_t code;
    uint32_t width;  // black-box width; a slack (24 - width) above 12 makes it narrow
    int dx, dy;
  };
  const SlackCase kCases[] = {
      {"kanji-wide box centred", 0x82A0, 20, 2, 2},
      {"slack 12 is still centred", 0x82A0, 12, 6, 2},
      {"slack 13 not in the table: left", 0x82A0, 11, 0, 2},
      {"box wider than the font: toward zero", 0x82A0, 31, -3, 2},
      {"lenticular s + 16", 0x8179, 5, 17, 2},
      {"katakana a s", 0x8341, 5, 9, 2},
      {"exclamation s", 0x8149, 5, 9, 2},
      {"open paren s", 0x8169, 5, 9, 2},
      {"close paren s", 0x816A, 5, 9, 2},
      {"open quote s + 8", 0x8175, 5, 13, 2},
      {"open double quote s + 8", 0x8177, 5, 13, 2},
      {"close quote s - 10", 0x8176, 5, 4, 2},
      {"close double quote s - 10", 0x8178, 5, 4, 2},
      {"middle dot s + 1", 0x8145, 5, 10, 2},
      {"digit one s + 1", 0x8250, 5, 10, 2},
      {"capital I s + 3", 0x8268, 5, 11, 2},
      {"left double quote s + 3", 0x8167, 5, 11, 2},
      {"right double quote s + 3", 0x8168, 5, 11, 2},
      {"colon s + 2, 2 rows up", 0x8146, 5, 10, 0},
      {"f s + 2", 0x8286, 5, 10, 2},
      {"i s + 2", 0x8289, 5, 10, 2},
      {"j s + 2", 0x828A, 5, 10, 2},
      {"l s + 2", 0x828C, 5, 10, 2},
      {"r s + 2", 0x8292, 5, 10, 2},
      {"t s + 2", 0x8294, 5, 10, 2},
      {"comma mid-line: left", 0x8141, 5, 0, 2},
      {"x not in the table: left", 0x8298, 5, 0, 2},
      {"narrow digit two: 0 + 14", 0x8251, 5, 7, 2},
      {"narrow digit seven (0x8256): 0 + 14", 0x8256, 5, 7, 2},
      {"narrow digit six (0x8255): left", 0x8255, 5, 0, 2},
      {"digit two 13 wide is centred", 0x8251, 13, 5, 2},
      {"long dash centred, 3 rows up", 0x815C, 20, 2, -1},
      {"narrow long dash: left, not raised", 0x815C, 5, 0, 2},
  };
  for (const SlackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessGlyphs().Reset();
    platform::HeadlessGlyphs().SetBoxWidth(c.code, c.width);
    EXPECT_EQ(Render("/r/s" + Sjis(c.code)), 28);
    const std::vector<Box> boxes = InkBoxes(buffer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].left - 32, c.dx);
    EXPECT_EQ(boxes[0].top - 32, c.dy);
    EXPECT_EQ(boxes[0].right - boxes[0].left + 1, int(c.width));
  }
}

// The 640 layout: font 20, cells of 24 (fake boxes 16 x 16, ascent 17, origin 15); no digit nudge.
TEST_F(TextRasterTest, SlackTableOnTheNarrowScreen) {
  UseScreen(640, 480);
  struct SlackCase { uint16_t code; uint32_t width; int dx, dy; };
  const SlackCase kCases[] = {
      {0x82A0, 16, 2, 2}, {0x8179, 5, 15, 2}, {0x8251, 5, 0, 2}, {0x8256, 5, 0, 2}, {0x8146, 5, 8, 0},
  };
  for (const SlackCase& c : kCases) {
    SCOPED_TRACE(c.code);
    platform::HeadlessGlyphs().Reset();
    platform::HeadlessGlyphs().SetBoxWidth(c.code, c.width);
    EXPECT_EQ(Render("/r/s" + Sjis(c.code)), 28);
    const std::vector<Box> boxes = InkBoxes(buffer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].left - 24, c.dx);
    EXPECT_EQ(boxes[0].top - 24, c.dy);
  }
  // The hanging place is right of cell 25 of the 24-pixel grid: 624, less 5 for a left-aligned mark.
  platform::HeadlessGlyphs().SetBoxWidth(0x8142, 5);
  EXPECT_EQ(Render(Repeat(kA, 26) + "\x81\x42" + kA), 27);  // 。
  EXPECT_EQ(InkBoxes(buffer)[26].left, 619);
}

TEST_F(TextRasterTest, LevelsBecomeCoverageInAllThreeBytes) {
  // One row of every level 0..16, drawn at the cell's corner over a buffer filled with 0x33.
  platform::GlyphBitmap glyph;
  glyph.metrics.blackBoxX = 17;
  glyph.metrics.blackBoxY = 1;
  glyph.metrics.originY = 21;
  glyph.pitch = 20;
  glyph.levels.assign(20, 0);
  for (uint8_t level = 0; level <= 16; ++level) glyph.levels[level] = level;
  platform::HeadlessGlyphs().SetGlyph(0x82A0, glyph);
  // 24 - 17 = 7: centred, 3 pixels in.
  const uint8_t kWant[17] = {0x33, 16, 32, 48, 64, 80, 96, 112, 160, 144, 160, 176, 192, 208, 224, 240, 255};
  std::fill(buffer.begin(), buffer.end(), 0x33);
  EXPECT_EQ(Render(kA, false), 1);
  for (int level = 0; level <= 16; ++level) {
    SCOPED_TRACE(level);
    for (int byte = 0; byte < 3; ++byte) EXPECT_EQ(buffer[size_t(3 + level) * 3 + byte], kWant[level]);
  }
  EXPECT_EQ(Pixel(2, 0), 0x33);
  EXPECT_EQ(Pixel(20, 0), 0x33);
  EXPECT_EQ(Pixel(3, 1), 0x33);
  // clear zeroes the 880 x 160 pixels and leaves the spare bytes past them.
  EXPECT_EQ(Render(kA, true), 1);
  EXPECT_EQ(Pixel(3, 0), 0);
  EXPECT_EQ(Pixel(11, 0), 160);
  EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + kTextBytes, 0), ptrdiff_t(kTextBytes - 16 * 3));
  EXPECT_EQ(buffer[kTextBytes], 0x33);
}

TEST_F(TextRasterTest, MarksAreRecordedAsFarAsTheyFit) {
  EXPECT_EQ(Render(Repeat(kA + "/w", 12)), 12);
  EXPECT_EQ(gTextWaitMarkCount, 10);
  EXPECT_EQ(gTextWaitMarks, (std::array<int32_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Each render starts its counts again.
  EXPECT_EQ(Render("/w" + kA + "/w"), 1);
  EXPECT_EQ(gTextWaitMarkCount, 2);
  EXPECT_EQ(gTextWaitMarks[0], 0);
  EXPECT_EQ(gTextWaitMarks[1], 1);

  // A line break is recorded where p modulo the cell size (32) exceeds 6: at 10, 62, 88 and 114; 36
  // (4) is not, and 140 finds the table full.
  EXPECT_EQ(Render(Repeat(Repeat(kA, 10) + "/r", 6)), 156);
  EXPECT_EQ(gTextLineBreakCount, 4);
  EXPECT_EQ(gTextLineBreaks, (std::array<int32_t, 4>{10, 62, 88, 114}));
}

// Text past line 4, boxes over the buffer's edges: nothing is written outside the 880 x 160 pixels
// (the buffer here has no spare bytes, so the address sanitizer sees any stray write).
TEST_F(TextRasterTest, EveryPixelIsClippedToTheBuffer) {
  buffer.assign(kTextBytes, 0);
  EXPECT_EQ(Render(Repeat(kA + "/r", 40) + kA), 40 * 26 + 1);
  std::vector<Box> boxes = InkBoxes(buffer);
  ASSERT_EQ(boxes.size(), 5u);  // lines 0 to 4; line 5 starts at row 160
  EXPECT_EQ(boxes[4].top, 130);

  platform::GlyphBitmap big;
  big.metrics.blackBoxX = big.metrics.blackBoxY = 100;
  big.metrics.originY = 21;
  big.pitch = 100;
  big.levels.assign(100 * 100, 16);
  platform::HeadlessGlyphs().SetGlyph(0x82A2, big);
  platform::HeadlessGlyphs().SetBoxWidth(0x815C, 40);  // ―, slack -16 and 3 rows up
  // The big box at cell 129 (line 4, x 800 - 38), the dash at cell 0 and at cell 25.
  EXPECT_EQ(Render("\x81\x5c" + Repeat(kA, 24) + "\x81\x5c" + Repeat(kA, 103) + kI), 130);
  boxes = InkBoxes(buffer);
  EXPECT_EQ(boxes.front().left, 0);
  EXPECT_EQ(boxes.front().top, 0);
  const Box& bigBox = *std::max_element(boxes.begin(), boxes.end(),
                                     [](const Box& a, const Box& b) { return a.right < b.right; });
  EXPECT_EQ(bigBox.left, 762);
  EXPECT_EQ(bigBox.right, 861);
  EXPECT_EQ(bigBox.top, 128);
  EXPECT_EQ(bigBox.bottom, 159);

  // A buffer smaller than the page is written only as far as it goes.
  std::vector<uint8_t> small(1000, 7);
  std::string text = Repeat(kA, 30);
  EXPECT_EQ(RenderMessageText(text, small, true), 30);
  EXPECT_EQ(RenderMessageTextWithWidths(text, small, true, true), 30);
}

// A box that reaches past the right edge of the image is cut there: its pixels beyond column 879 are
// not written at the start of the next row, where they would show as ink at the left of the page.
TEST_F(TextRasterTest, AGlyphPastTheRightEdgeIsCutThere) {
  struct Case {
    const char* what;
    uint16_t code;
    uint32_t width;
    std::string text;
    bool widths;  // through the variant with per-character widths
    Box box;
  };
  const std::string lastCell = Repeat("/s", 25);
  const Case kCases[] = {
      // Hung right of the last cell: x 832 - 43, as wide as 100 pixels.
      {"hung mark", 0x8141, 100, "\x81\x41", false, {789, 2, 879, 21}},
      // Cell 25 at x 800, centred by a slack of 24 - 150.
      {"wide glyph in the last cell", 0x82A2, 150, lastCell + kI, false, {737, 2, 879, 21}},
      {"the same through the width variant", 0x82A2, 150, lastCell + kI, true, {737, 2, 879, 21}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    platform::HeadlessGlyphs().Reset();
    platform::HeadlessGlyphs().SetBoxWidth(c.code, c.width);
    if (c.widths)
      RenderWidths(c.text, false);
    else
      Render(c.text);
    const std::vector<Box> boxes = InkBoxes(buffer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].left, c.box.left);
    EXPECT_EQ(boxes[0].top, c.box.top);
    EXPECT_EQ(boxes[0].right, c.box.right);
    EXPECT_EQ(boxes[0].bottom, c.box.bottom);
  }
}

TEST_F(TextRasterTest, WidthsVariantRecordsAdvancesForComputeCharOffsets) {
  EXPECT_EQ(RenderWidths(kA + "/r" + kI, true), 3);
  const MessageRecord& r = gBacklog[0];
  EXPECT_EQ(r.charX[0], 23);
  EXPECT_EQ(r.charX[1], 100);
  EXPECT_EQ(r.charX[2], 23);
  // "/r" takes a cell and breaks no line: い is drawn in cell 2.
  EXPECT_EQ(TopLefts(buffer), (std::vector<Point>{{0, 2}, {64, 2}}));
  gLayers[LayerText].value5 = 3;
  ComputeCharOffsets();
  EXPECT_EQ((std::vector<int32_t>(r.charX.begin(), r.charX.begin() + 4)), (std::vector<int32_t>{0, 23, 0, 0}));
  EXPECT_EQ((std::vector<int32_t>(r.charLine.begin(), r.charLine.begin() + 4)), (std::vector<int32_t>{0, 0, 1, 0}));

  // While the log shows an older page the live page's widths stay as they are.
  gBacklog[0].charX.fill(7);
  gBacklogIndex = 1;
  EXPECT_EQ(RenderWidths(kA + "/r" + "/s" + kI, true), 4);
  EXPECT_EQ(std::count(r.charX.begin(), r.charX.end(), 7), 256);
}

TEST_F(TextRasterTest, WidthsVariantPlacesMarksByItsOwnTable) {
  struct WidthCase {
    const char* name;
    uint16_t code;
    uint32_t box;
    bool record;
    int dx;
    int32_t width;  // -1: not written
  };
  const WidthCase kCases[] = {
      {"kanji-wide: left, box + 3", 0x82A0, 20, true, 0, 23},
      {"exclamation: s 6, + 4", 0x8149, 6, true, 3, 13},
      {"i: s 2, + 1", 0x8289, 6, true, 1, 10},
      {"open quote: s 24, + 14", 0x8175, 6, true, 12, 23},
      {"close quote: s 2", 0x8176, 6, true, 1, 9},
      {"no widths: centred, unlike the page's table", 0x8149, 6, false, 9, -1},
      {"no widths: a kanji centred", 0x82A0, 20, false, 2, -1},
  };
  for (const WidthCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gBacklog[0] = MessageRecord{};
    gBacklog[0].charX.fill(-1);
    platform::HeadlessGlyphs().Reset();
    platform::HeadlessGlyphs().SetBoxWidth(c.code, c.box);
    EXPECT_EQ(RenderWidths("/s" + Sjis(c.code), c.record), 2);
    EXPECT_EQ(gBacklog[0].charX[0], c.record ? 8 : -1);  // "/s" has a width only when widths are kept
    EXPECT_EQ(gBacklog[0].charX[1], c.width);
    const std::vector<Box> boxes = InkBoxes(buffer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].left - 32, c.dx);
    EXPECT_EQ(boxes[0].top, 2);
  }
  // "/r" marks its line break in the widths even when they are not kept.
  gBacklog[0].charX.fill(-1);
  EXPECT_EQ(RenderWidths("/r" + kA, false), 2);
  EXPECT_EQ(gBacklog[0].charX[0], 100);
  EXPECT_EQ(gBacklog[0].charX[1], -1);
}

TEST_F(TextRasterTest, WidthsVariantNeitherHangsNorBreaksLines) {
  platform::HeadlessGlyphs().SetBoxWidth(0x8141, 6);
  EXPECT_EQ(RenderWidths(Repeat(kA, 26) + "\x81\x41" + kA, true), 28);  // 、 in cell 26
  std::vector<Point> want = CellGlyphs({{0, 25}});
  for (Point& p : want) p.x -= 2;  // left-aligned
  want.push_back({0, 34});
  want.push_back({32, 34});
  EXPECT_EQ(TopLefts(buffer), want);
  EXPECT_EQ(RenderWidths(kA + "/w" + kA + "/w", true), 2);
  EXPECT_EQ(gTextWaitMarkCount, 2);
  EXPECT_EQ(gTextWaitMarks[1], 2);
}

// The tables hold 256 glyphs; a longer text keeps its positions but writes no further.
TEST_F(TextRasterTest, PerGlyphTablesAreWrittenOnlyBelow256) {
  gBacklog[1].charX.fill(5);
  EXPECT_EQ(RenderWidths(Repeat(kA, 300), true), 300);
  EXPECT_EQ(std::count(gBacklog[0].charX.begin(), gBacklog[0].charX.end(), 23), 256);
  EXPECT_EQ(std::count(gBacklog[0].charLine.begin(), gBacklog[0].charLine.end(), 0), 256);
  EXPECT_EQ(std::count(gBacklog[1].charX.begin(), gBacklog[1].charX.end(), 5), 256);

  for (int32_t count : {1000, -5}) {
    gLayers[LayerText].value5 = count;
    ComputeCharOffsets();
  }
  EXPECT_EQ(gBacklog[0].charX[255], 23 * 255);
  EXPECT_EQ(std::count(gBacklog[1].charX.begin(), gBacklog[1].charX.end(), 5), 256);
}

}  // namespace
