#include "engine/core/adventure_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_probe_for_tests.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/window_layout.h"
#include "engine/script/frame_logic.h"
#include "engine/script/play_state.h"
#include "engine/script/variables.h"
#include "engine/state/menu_records.h"
#include "platform/clock.h"
#include "platform/headless.h"

namespace {

// The sheet holds a value per 8 x 8 cell, so that a drawn pixel tells which cell it came from.
uint8_t SheetValue(int x, int y) { return uint8_t((x / 8 + (y / 8) * 7) % 250 + 1); }
// An opaque masked blend over black, as the blenders compute it.
uint8_t Opaque(uint8_t s) {
  const uint8_t once = uint8_t(s * 255 / 256);
  return uint8_t(once * 255 / 256);
}

uint8_t At(int x, int y) { return gFrameBuffer[(size_t(gFrameHeight - 1 - y) * size_t(gFrameWidth) + size_t(x)) * 3]; }
// The pixel shows the sheet's cell at (sx, sy), or is untouched (0).
uint8_t FromSheet(int sx, int sy) { return Opaque(SheetValue(sx, sy)); }

class AdventureObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = &engine_fixture::StartHeadlessEngine();
    gScreenWidth = 800;
    gScreenHeight = 600;
    ASSERT_TRUE(InitFrameBuffers(1));
    gCpuFeatures = 1u << 23;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const size_t at = (size_t(599 - y) * 800 + size_t(x)) * 3;
        std::fill_n(&gPartsImage[at], 3, SheetValue(x, y));
      }
    std::fill(gPartsMask.begin(), gPartsMask.end(), uint8_t(255));
    ClearTables();
  }
  void TearDown() override {
    ClearTables();
    ResetEngineForRun();
  }
  static void ClearTables() {
    gMenuButtons.fill(MenuButton{});
    gScreenObjects.fill(ScreenObject{});
    gScreenObjectStarts.fill(ScreenObject{});
    gLinkItems.fill(LinkItem{});
    gTitleAnimations = {};
    for (auto& page : gOmakeFlags) page.fill(0);
  }
  static void Black() { std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0)); }
  static void Objects() {
    Black();
    std::lock_guard lock(gEngineLock);
    DrawAdventureObjects();
  }
  static void Highlights() {
    Black();
    std::lock_guard lock(gEngineLock);
    DrawAdventureHighlights();
  }
  static void Titles() {
    Black();
    std::lock_guard lock(gEngineLock);
    DrawTitleAnimations();
  }
  platform::HeadlessBackend* h_ = nullptr;
};

TEST_F(AdventureObjectsTest, NumbersShowTheirDigitsAtTheRulesPlaces) {
  struct NumberCase {
    int n;
    std::vector<int> hundreds, tens, ones;  // the digit drawn there, or none
  };
  // The object at x 100, 8 wide: hundreds at 100, tens at 100 + 4 + 6, ones at 100 + 8 + 12.
  const NumberCase kCases[] = {
      {5, {}, {}, {5}},      {42, {}, {4}, {2}},   {100, {1}, {0}, {0}},
      {123, {1}, {2}, {3}}, {1234, {9}, {9}, {9}}, {-7, {}, {}, {0}},
  };
  gGameMode = GameModeMenu;
  gLayers[LayerObjects].flags = LayerEffectShown;
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(c.n);
    gScreenObjects[3] = {.x = 100, .y = 200, .width = 8, .height = 8, .sourceX = 16, .sourceY = 64, .state = 2,
                         .number = c.n};
    Objects();
    auto expect = [&](int x, const std::vector<int>& digit) {
      EXPECT_EQ(At(x + 3, 203), digit.empty() ? 0 : FromSheet(16 + 8 * digit[0], 64)) << "at x " << x;
    };
    expect(100, c.hundreds);
    expect(110, c.tens);
    expect(120, c.ones);
  }
}

TEST_F(AdventureObjectsTest, SlidesComposeUntilTheyStand) {
  struct SlideCase {
    const char* name;
    ScreenObject target, start;
    int frames;  // composed frames until the object stands
  };
  const SlideCase kCases[] = {
      // From 1000: ten steps to the screen edge, two to grow, 33 to the target, then done.
      {"from the right", {.x = 100, .y = 100, .width = 40, .height = 8, .extra = 0},
       {.x = 1000, .y = 100, .width = 0, .height = 8, .extra = 20}, 46},
      {"from the left to x 0", {.x = 0, .y = 100, .width = 40, .height = 8, .sourceX = 0, .extra = 1},
       {.x = -40, .y = 100, .width = 0, .height = 8, .sourceX = 40, .extra = 20}, 5},
      {"from the top", {.x = 0, .y = 100, .width = 40, .height = 40, .sourceY = 0, .extra = 2},
       {.x = 0, .y = -20, .width = 40, .height = 0, .sourceY = 40, .extra = 20}, 9},
      {"from the bottom edge", {.x = 0, .y = 560, .width = 40, .height = 40, .extra = 3},
       {.x = 0, .y = 600, .width = 40, .height = 0, .extra = 20}, 3},
      {"leftwards after 3 frames", {.x = 100, .y = 100, .width = 8, .height = 8, .extra = 4},
       {.x = 120, .y = 100, .width = 8, .height = 8, .number = 3, .extra = 0}, 14},
      {"rightwards at once", {.x = 100, .y = 100, .width = 8, .height = 8, .extra = 5},
       {.x = 80, .y = 100, .width = 8, .height = 8, .number = 0, .extra = 0}, 11},
      {"a step of 0 stands at once", {.x = 100, .y = 100, .width = 40, .height = 8, .extra = 0},
       {.x = 1000, .y = 100, .width = 0, .height = 8, .extra = 0}, 1},
      {"an unknown kind stands at once", {.x = 100, .y = 100, .width = 8, .height = 8, .extra = 9},
       {.x = 100, .y = 100, .width = 8, .height = 8}, 1},
  };
  gGameMode = GameModePartsEffect;
  gLayers[LayerObjects].flags = LayerEffectShown;
  for (const SlideCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gScreenObjects[7] = c.target;
    gScreenObjects[7].state = 4;
    gScreenObjectStarts[7] = c.start;
    int frames = 0;
    while (gScreenObjects[7].state == 4 && frames < 200) {
      Objects();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(gScreenObjects[7].state, 1);
  }
}

TEST_F(AdventureObjectsTest, OffScreenSlidesMoveUndrawnAndNearlyOpaqueFadesDrawOpaque) {
  gGameMode = GameModeMenu;
  gLayers[LayerObjects].flags = LayerEffectShown;
  gScreenObjects[0] = {.x = 100, .y = 100, .width = 40, .height = 8, .state = 4, .extra = 0};
  gScreenObjectStarts[0] = {.x = 1000, .y = 100, .width = 0, .height = 8, .extra = 20};
  Objects();
  EXPECT_EQ(gScreenObjectStarts[0].x, 980);
  EXPECT_TRUE(std::all_of(gFrameBuffer.begin(), gFrameBuffer.end(), [](uint8_t b) { return b == 0; }));
  // Kind 4 whose level starts at 250: drawn at 255 from its first frame.
  gScreenObjects[0] = {.x = 100, .y = 100, .width = 8, .height = 8, .sourceX = 8, .state = 4, .extra = 4};
  gScreenObjectStarts[0] = {.x = 120, .y = 100, .width = 8, .height = 8, .sourceX = 8, .number = 5, .extra = 250};
  Objects();
  EXPECT_EQ(gScreenObjectStarts[0].extra, 255);
  EXPECT_EQ(At(123, 103), FromSheet(8, 0));
}

TEST_F(AdventureObjectsTest, TitleAnimationsStepPauseAndRestart) {
  gLayers[LayerObjectAnime].flags = 1;
  TitleAnimation& a = gTitleAnimations[1];
  a.steps = 2;
  a.pause = 2;
  a.state = 1;
  a.cells = 2;
  a.cellWidth = 16;
  a.stepTable[0] = {.ticks = 2, .x = 100, .y = 100, .width = 8, .height = 8, .sourceX = 0, .sourceY = 80, .dx = 10};
  a.stepTable[1] = {.ticks = 0, .x = 300, .y = 100, .width = 8, .height = 8, .sourceX = 0, .sourceY = 160};
  struct Frame {
    int state, step, tick;  // after the frame
    int drawnX, sourceX;    // where the frame drew, -1 nothing
  };
  // A step of 0 ticks lasts one frame; the pause counts its frames; then step 0 again.
  const Frame kFrames[] = {
      {1, 0, 1, 100, 0}, {1, 1, 0, 110, 0}, {2, 2, 0, 300, 16}, {2, 2, 1, -1, 0}, {1, 0, 0, -1, 0},
      {1, 0, 1, 100, 16},  // the cells go on counting
  };
  for (size_t i = 0; i < std::size(kFrames); ++i) {
    SCOPED_TRACE(i);
    const int sourceY = a.step == 0 ? 80 : 160;
    Titles();
    const Frame& f = kFrames[i];
    EXPECT_EQ(a.state, f.state);
    EXPECT_EQ(a.step, f.step);
    EXPECT_EQ(a.tick, f.tick);
    if (f.drawnX >= 0)
      EXPECT_EQ(At(f.drawnX + 3, 103), FromSheet(f.sourceX, sourceY));
    else
      EXPECT_EQ(At(103, 103), 0);
  }
  // Without steps or cells an animation is not played; more than 32 steps play 32.
  for (auto [steps, cells] : {std::pair{0, 2}, std::pair{2, 0}}) {
    a.steps = steps;
    a.cells = cells;
    a.state = 1;
    a.step = a.tick = a.cellCounter = 0;
    Titles();
    EXPECT_EQ(a.tick, 0);
    EXPECT_EQ(At(103, 103), 0);
  }
  a.steps = 40;
  a.cells = 1;
  a.state = 1;
  a.step = 31;
  a.tick = 0;
  a.stepTable[31] = {.ticks = 1, .x = 100, .y = 100, .width = 8, .height = 8};
  Titles();
  EXPECT_EQ(a.state, 2) << "the 32nd step is the last";
}

TEST_F(AdventureObjectsTest, TimedChoiceMarkerCrossesAndStops) {
  gLayers[LayerMenuHighlight].flags = LayerEffectShown;
  gGameMode = GameModeChoice2;
  struct MarkerCase {
    int32_t limit;
    uint32_t after;
    int x;
  };
  // 4880 ms: 10 ms a pixel from x 128, at most 616. A limit under 488 ms moves a pixel a ms.
  const MarkerCase kCases[] = {{4880, 0, 128}, {4880, 1000, 228}, {4880, 60000, 616}, {300, 100, 228}};
  for (const MarkerCase& c : kCases) {
    SCOPED_TRACE(c.after);
    gTimedChoice.start = int32_t(platform::TimeMs());
    gTimedChoice.limit = c.limit;
    gTimedChoice.flags = 1;
    h_->Advance(c.after);
    Highlights();
    const int frame = int((c.after / 100) % 4);
    EXPECT_EQ(At(c.x + 3, 360), FromSheet(96 + 24 * frame, 352));
    EXPECT_EQ(At(c.x - 3, 360), 0);
  }
  // After the time ran out: the digit at the right edge.
  gTimedChoice.flags = 2;
  gTimedChoice.digit = 7;
  Highlights();
  EXPECT_EQ(At(780, 360), FromSheet(96 + 24 * 7, 352));
}

// The fixed click-wait icon shows only while a click is awaited, with the auto-mode frames while auto
// mode is on; the window layout's icon record replaces it whenever the highlight is on in text play;
// the in-window log has its own frames at the same place.
TEST_F(AdventureObjectsTest, ClickWaitIconByWaitAutoModeAndIconRecord) {
  struct IconCase {
    const char* name;
    int32_t mode, windowState, clickWait, autoMode;
    bool iconRecord;
    int fixedFrame;  // frame of the fixed icon at (706, 540), -1 none
    bool recordDrawn;
  };
  // 250 ms after the icon appeared: frame 2 of the four.
  const IconCase kCases[] = {
      {"waiting", GameModeText, 1, 1, 0, false, 2, false},
      {"waiting in auto mode", GameModeText, 1, 1, 1, false, 6, false},
      {"replayed text, waiting", GameModeTextReplay, 1, 1, 0, false, 2, false},
      {"picture view, waiting", GameModePictureView, 1, 1, 0, false, 2, false},
      {"not waiting", GameModeText, 1, 0, 0, false, -1, false},
      {"window off", GameModeText, 0, 1, 0, false, -1, false},
      {"a menu", GameModeMenu, 1, 1, 0, false, -1, false},
      {"icon record, waiting", GameModeText, 1, 1, 0, true, -1, true},
      {"icon record, not waiting", GameModeText, 1, 0, 0, true, -1, true},
      {"icon record, window off", GameModeText, 0, 0, 0, true, -1, false},
      {"in-window log", GameModeBacklogView, 0, 0, 0, false, 10, false},
  };
  for (const IconCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gGameMode = c.mode;
    gWindowState = c.windowState;
    gClickWait = c.clickWait;
    gAutoMode = c.autoMode;
    gLayers[LayerMenuHighlight] = LayerState{};
    gLayers[LayerMenuHighlight].flags = LayerEffectShown;
    gLayers[LayerMenuHighlight].image = int32_t(platform::TimeMs() - 250);
    gWindowLayout[14] = WindowLayoutItem{};
    if (c.iconRecord)
      gWindowLayout[14] = WindowLayoutItem{.x = 500, .y = 400, .width = 16, .height = 16, .sourceX = 40,
                                           .sourceY = 80, .shown = 1};
    Highlights();
    EXPECT_EQ(At(709, 545), c.fixedFrame < 0 ? 0 : FromSheet(gLinePitch * c.fixedFrame + 3, 305));
    EXPECT_EQ(At(503, 403), c.recordDrawn ? FromSheet(43, 83) : 0);
  }
}

TEST_F(AdventureObjectsTest, RollAnimationLoopsOrPlaysOnceAndReleasesTheScript) {
  gGameMode = GameModeMenu;
  LayerState& highlight = gLayers[LayerMenuHighlight];
  highlight.flags = LayerEffectShown;
  highlight.speed = -1;
  LayerState& roll = gLayers[LayerAnimeHover];
  SetLayerRect(roll, 400, 300, 0, 400, 8, 8);
  roll.image = 2;  // frames per row
  roll.speed = 3;  // frames
  roll.flags = 0x1;
  // Frame g = alpha / 2 at column g mod 2, row g / 2.
  const int kSourceX[] = {0, 0, 8, 8, 0, 0, 0};
  const int kSourceY[] = {400, 400, 400, 400, 408, 408, 400};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    Highlights();
    EXPECT_EQ(At(403, 303), FromSheet(kSourceX[i], kSourceY[i]));
  }
  EXPECT_EQ(roll.alpha, 1) << "the loop wraps at 2 x 3";
  roll.flags = 0x10;
  roll.alpha = 4;
  gScriptReady = 0;
  Highlights();
  EXPECT_EQ(roll.alpha, 5);
  Highlights();
  EXPECT_EQ(roll.flags, 0x20);
  EXPECT_EQ(roll.alpha, 0);
  EXPECT_EQ(gScriptReady, 0);
  Highlights();
  EXPECT_EQ(roll.flags, 0x40);
  EXPECT_EQ(gScriptReady, 1);
}

TEST_F(AdventureObjectsTest, RollAnimationWithoutFramesDrawsNothingAndStillReleasesTheScript) {
  gGameMode = GameModeMenu;
  gLayers[LayerMenuHighlight].flags = LayerEffectShown;
  gLayers[LayerMenuHighlight].speed = -1;
  struct Case {
    int32_t perRow, frames;
    int framesToEnd;  // composed frames until the play-once run reaches its end
  };
  for (const Case c : {Case{2, 0, 1}, Case{0, 0, 1}, Case{0, 3, 6}}) {
    SCOPED_TRACE(testing::Message() << c.perRow << " a row, " << c.frames << " frames");
    LayerState& roll = gLayers[LayerAnimeHover];
    SetLayerRect(roll, 400, 300, 0, 400, 8, 8);
    roll.image = c.perRow;
    roll.speed = c.frames;
    roll.alpha = 0;
    roll.flags = 0x10;
    gScriptReady = 0;
    for (int i = 0; i < c.framesToEnd; ++i) Highlights();
    EXPECT_EQ(roll.flags, 0x20);
    EXPECT_EQ(gScriptReady, 0);
    Highlights();
    EXPECT_EQ(roll.flags, 0x40);
    EXPECT_EQ(gScriptReady, 1) << "the script waiting for the animation goes on";
    EXPECT_EQ(At(403, 303), 0);
    roll.flags = 0x1;
    Highlights();
    EXPECT_EQ(At(403, 303), 0);
  }
}

TEST_F(AdventureObjectsTest, ExtraMenuShowsLockedItemsInTheirLockedLook) {
  gGameMode = GameModeOmakeMenu;
  struct LockCase {
    int32_t page, index;
    bool unlocked;  // the flag of page 0, index 5 set
    bool locked;
  };
  const LockCase kCases[] = {{0, 5, false, true}, {0, 5, true, false}, {7, 5, true, true}, {0, 4096, true, true}};
  for (const LockCase& c : kCases) {
    SCOPED_TRACE(c.page * 10000 + c.index);
    gOmakeFlags[0][5] = c.unlocked ? 1 : 0;
    gMenuButtons[2] = {.x = 200, .y = 200, .width = 16, .height = 8, .hoverSourceX = 32, .hoverSourceY = 96,
                       .flags = 2, .number = c.page, .value = c.index};
    Objects();
    // The look right of the hover picture, one row more from above.
    EXPECT_EQ(At(203, 199), c.locked ? FromSheet(48, 95) : 0);
    EXPECT_EQ(At(203, 207), c.locked ? FromSheet(48, 103) : 0);
  }
}

TEST_F(AdventureObjectsTest, LinkCounterShowsCountSeparatorAndTotal) {
  gGameMode = GameModeMenu;
  LayerState& highlight = gLayers[LayerMenuHighlight];
  highlight.flags = LayerEffectShown;
  highlight.speed = 3;
  // Digits 8 wide from x 0 of row 480, the separator (glyph 10) at 80.
  gLinkItems[3] = {.x = 500, .y = 100, .width = 8, .height = 8, .sourceX = 0, .sourceY = 480, .kind = 16, .total = 12,
                   .count = 7};
  Highlights();
  EXPECT_EQ(At(503, 103), FromSheet(16, 480));  // total ones
  EXPECT_EQ(At(494, 103), FromSheet(8, 480));   // total tens at x - 9
  EXPECT_EQ(At(486, 103), FromSheet(80, 480));  // separator at x - 17
  EXPECT_EQ(At(478, 103), FromSheet(56, 480));  // count ones, 8 left of it
  highlight.speed = 4;
  Highlights();
  EXPECT_EQ(At(503, 103), 0) << "only the hovered item's counter shows";
}

TEST_F(AdventureObjectsTest, LoadMenuPreviewsOnlyHoveredSlots) {
  gGameMode = GameModeLoadMenu;
  gLayers[LayerObjects].flags = LayerEffectShown;
  std::fill(gScreenPartsImage.begin(), gScreenPartsImage.end(), uint8_t(90));
  LayerState& highlight = gLayers[LayerMenuHighlight];
  for (auto [slot, preview] : {std::pair{0, true}, std::pair{13, true}, std::pair{14, false}, std::pair{-1, false}}) {
    SCOPED_TRACE(slot);
    SetLayerRect(highlight, 0, 0, 0, 0, 8, 8);
    highlight.flags = LayerEffectShown;
    highlight.speed = slot;
    Objects();
    // The thumbnail's corners at (518, 128) and (773, 319).
    EXPECT_EQ(At(518, 128), preview ? uint8_t(90 * 255 / 256) : 0);
    EXPECT_EQ(At(773, 319), preview ? uint8_t(90 * 255 / 256) : 0);
    EXPECT_EQ(At(517, 128), 0);
  }
  EXPECT_EQ(gTransitionImage[0], 0xff);
}

// The load menu's pieces come from their fixed places of the parts sheet: the hovered slot's
// highlight, each slot's caption coloured from (416, 552) and its number from the digits at row 584.
TEST_F(AdventureObjectsTest, LoadMenuCaptionsNumbersAndHighlightFromTheirSheetPlaces) {
  gGameMode = GameModeLoadMenu;
  gLayers[LayerObjects].flags = LayerEffectShown;
  LayerState& highlight = gLayers[LayerMenuHighlight];
  SetLayerRect(highlight, 300, 400, 48, 96, 16, 8);
  highlight.flags = LayerEffectShown;
  highlight.speed = 14;  // no preview
  gMenuButtons[0] = {.x = 100, .y = 200, .width = 400, .height = 32, .target = 11};  // slot 12
  gMenuButtons[1] = {.x = 100, .y = 300, .width = 400, .height = 32, .target = 4};   // slot 5
  // Button 0's caption: its strip segment (rows 0-31, 880 pixels a row) fully covered.
  std::fill_n(gTransitionMask.begin(), size_t(880) * 32 * 3, uint8_t(255));
  Objects();
  EXPECT_EQ(At(303, 402), FromSheet(51, 98)) << "highlight";
  EXPECT_EQ(At(103, 201), FromSheet(419, 554)) << "caption colour";
  EXPECT_EQ(At(103, 301), 0) << "an empty caption";
  struct Digit {
    int x, y, digit;
  };
  // Rows y + 4 to y + 19; two digits at x 16 and 30 (the ones digit covers the tens' last two
  // columns), one digit at x 25.
  const Digit kDigits[] = {{16, 200, 1}, {30, 200, 2}, {25, 300, 5}};
  for (const Digit& d : kDigits) {
    SCOPED_TRACE(std::to_string(d.x) + "," + std::to_string(d.y));
    EXPECT_EQ(At(d.x, d.y + 4), FromSheet(640 + 16 * d.digit, 584));
    EXPECT_EQ(At(d.x + 13, d.y + 19), FromSheet(640 + 16 * d.digit + 13, 599));
    EXPECT_EQ(At(d.x, d.y + 3), 0);
    EXPECT_EQ(At(d.x + 13, d.y + 20), 0);
  }
  EXPECT_EQ(At(16, 305), 0) << "no tens digit for slot 5";
}

// Choice boxes show their texts from the caption strip at x 182 + 24 k, rows y + 12 on, coloured from
// (W - 32, 127), only for the boxes below the count; a timed choice shows its blinking picture on odd
// steps and one mark per step left, right to left from x 627.
TEST_F(AdventureObjectsTest, ChoiceTextsAndCountDownMarksAtTheirPlaces) {
  gGameMode = GameModeChoice2;
  LayerState& choice = gLayers[LayerChoice];
  choice.flags = 1;
  choice.image = 0;  // two boxes
  choice.speed = 1;  // the first has its text
  // The boxes' own picture is transparent, so that their texts stand over black.
  for (int y = 400; y < 456; ++y) std::fill_n(&gPartsMask[(size_t(599 - y) * 800) * 3], 560 * 3, uint8_t(0));
  for (int i = 0; i < 2; ++i)
    gScreenObjects[size_t(i)] = {.x = 150, .y = 100 + 100 * i, .width = 560, .height = 56, .sourceX = 0,
                                 .sourceY = 400, .state = 1};
  std::fill_n(gTransitionMask.begin(), size_t(880) * 64 * 3, uint8_t(255));  // both segments covered
  struct CountCase {
    int steps, marks;
    bool blink;
  } kCases[] = {{3, 3, true}, {2, 2, false}, {0, 0, false}};
  for (const CountCase& c : kCases) {
    SCOPED_TRACE("steps " + std::to_string(c.steps));
    gScreenObjects[4] = {.x = 100, .y = 360, .width = 16, .height = 8, .sourceX = 200, .sourceY = 200,
                         .kindValue1 = c.steps, .state = 1, .number = 255};
    Objects();
    EXPECT_EQ(At(182, 112), FromSheet(768, 127));
    EXPECT_EQ(At(181, 112), 0);
    EXPECT_EQ(At(182, 111), 0);
    EXPECT_EQ(At(182, 212), 0) << "the second box has no text";
    EXPECT_EQ(At(103, 363), FromSheet(203, 203)) << "the count-down's own rectangle";
    EXPECT_EQ(At(643, 360), c.blink ? FromSheet(643, 168) : 0);
    EXPECT_EQ(At(754, 391), c.blink ? FromSheet(754, 199) : 0);
    for (int i = 0; i < 4; ++i) {
      const int x = 627 - 16 * i;
      EXPECT_EQ(At(x, 406), i < c.marks ? FromSheet(400, 300) : 0) << "mark " << i;
      EXPECT_EQ(At(x + 15, 425), i < c.marks ? FromSheet(415, 319) : 0) << "mark " << i;
      EXPECT_EQ(At(x, 405), 0);
      EXPECT_EQ(At(x, 426), 0);
    }
  }
}

// A timed choice's count-down as the choice command sets it up, cut from a sheet whose every pixel
// names its place: the bar at rows 400 .. 431 from sheet rows 340 on; one mark per step left, 16 x 20
// from (400, 300), right to left from x 627 at rows 406 .. 425; on odd steps the 112 x 32 picture from
// (643, 308) over the bar's right end. The record's state 2 keeps the choice timers from stepping it.
// A pixel names its source only where it was drawn over black: the marks and the picture are looked
// at with the bar's own rows made transparent.
void ClearSheetRows(int first, int count) {
  std::fill_n(gPartsMask.begin() + ptrdiff_t(picture_probe::Offset(0, first + count - 1)), size_t(800) * count * 3,
              uint8_t(0));
}

TEST_F(AdventureObjectsTest, CountdownIsCutFromItsPlacesOfTheSheet) {
  using picture_probe::Point;
  using picture_probe::SourceAt;
  picture_probe::NameSheet(gPartsImage, gPartsMask);
  gGameMode = GameModeChoice2;
  gLayers[LayerChoice].flags = 1;
  gScreenObjects[4] = {.x = 0, .y = 400, .width = 800, .height = 32, .sourceX = 0, .sourceY = 340,
                       .kindValue1 = 0, .state = 2, .number = 255, .extra = 8};
  Objects();
  EXPECT_EQ(SourceAt(gFrameBuffer, 0, 400), (Point{0, 340})) << "the bar";
  EXPECT_EQ(SourceAt(gFrameBuffer, 799, 431), (Point{799, 371}));
  EXPECT_EQ(SourceAt(gFrameBuffer, 400, 399), std::nullopt) << "nothing above the bar";
  EXPECT_EQ(SourceAt(gFrameBuffer, 400, 432), std::nullopt) << "nothing below it";
  ClearSheetRows(340, 32);
  struct StepsCase {
    int steps;
    bool blink;
  };
  for (const StepsCase c : {StepsCase{30, false}, StepsCase{29, true}, StepsCase{1, true}, StepsCase{0, false}}) {
    SCOPED_TRACE("steps " + std::to_string(c.steps));
    gScreenObjects[4] = {.x = 0, .y = 400, .width = 800, .height = 32, .sourceX = 0, .sourceY = 340,
                         .kindValue1 = c.steps, .state = 2, .number = 255, .extra = 8};
    Objects();
    using Source = std::optional<Point>;
    for (int i = 0; i < 31; ++i) {
      const int x = 627 - 16 * i;
      const bool mark = i < c.steps;
      EXPECT_EQ(SourceAt(gFrameBuffer, x, 406), (mark ? Source{Point{400, 300}} : std::nullopt)) << "mark " << i;
      EXPECT_EQ(SourceAt(gFrameBuffer, x + 15, 425), (mark ? Source{Point{415, 319}} : std::nullopt)) << "mark " << i;
      EXPECT_EQ(SourceAt(gFrameBuffer, x, 405), std::nullopt) << "the mark's top row is 406";
      EXPECT_EQ(SourceAt(gFrameBuffer, x, 426), std::nullopt) << "and its last 425";
    }
    EXPECT_EQ(SourceAt(gFrameBuffer, 643, 400), (c.blink ? Source{Point{643, 308}} : std::nullopt));
    EXPECT_EQ(SourceAt(gFrameBuffer, 754, 431), (c.blink ? Source{Point{754, 339}} : std::nullopt));
    EXPECT_EQ(SourceAt(gFrameBuffer, 755, 400), std::nullopt) << "the picture is 112 wide";
    EXPECT_EQ(SourceAt(gFrameBuffer, 643, 432), std::nullopt) << "and 32 high";
  }
}

// Once the time has run out, the expired band (sheet rows 372 on) unrolls over the bar 8 rows a
// frame, then shakes 3 rows down and up for 16 frames and comes to rest on the bar (whose own rows are
// transparent here, so that the band's rows name their source).
TEST_F(AdventureObjectsTest, ExpiredBandUnrollsThenShakesAndRests) {
  using picture_probe::Point;
  using picture_probe::SourceAt;
  picture_probe::NameSheet(gPartsImage, gPartsMask);
  ClearSheetRows(340, 32);
  gGameMode = GameModeChoice2;
  gLayers[LayerChoice].flags = 1;
  gScreenObjects[4] = {.x = 0, .y = 400, .width = 800, .height = 32, .sourceX = 0, .sourceY = 340,
                       .kindValue1 = 0, .state = 2, .number = 255, .extra = 8};
  gScreenObjects[5] = gScreenObjects[4];
  gScreenObjects[5].sourceY = 372;
  gScreenObjects[5].height = 0;
  gScreenObjects[5].state = 1;
  gScreenObjects[5].extra = 0;
  // The band's rows drawn in each frame (top and count), from its height and place before the frame.
  struct FrameCase {
    int top, rows;
  };
  std::vector<FrameCase> frames = {{400, 0}, {400, 8}, {400, 16}, {400, 24}, {400, 32}};
  for (int shake = 1; shake <= 16; ++shake) frames.push_back({shake % 2 != 0 ? 403 : 397, 32});
  frames.push_back({400, 32});
  frames.push_back({400, 32});
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    Objects();
    const FrameCase c = frames[f];
    for (int y = 396; y < 436; ++y) {
      std::optional<Point> want;
      if (y >= c.top && y < c.top + c.rows) want = Point{200, 372 + (y - c.top)};
      ASSERT_EQ(SourceAt(gFrameBuffer, 200, y), want) << "row " << y;
    }
  }
  EXPECT_EQ(gScreenObjects[5].y, 400);
  EXPECT_EQ(gScreenObjects[5].height, 32);
}

// Records from a damaged save or script: every pass draws what lies inside the pictures, or nothing,
// in every mode that has passes, and nothing is read or written outside a buffer.
TEST_F(AdventureObjectsTest, ExtremeRecordsDrawNothingOutside) {
  for (int32_t v : {std::numeric_limits<int32_t>::min(), -1, 0, 7, 5000, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(v);
    const ScreenObject o{v, v, v, v, v, v, v, v, v, v, v, v};
    gScreenObjects.fill(o);
    gScreenObjectStarts.fill(o);
    // The count-down's counters belong to the choice timers, which this pass only calls.
    gScreenObjects[4].kindValue0 = 0;
    gScreenObjects[4].kindValue1 = 5;
    gMenuButtons.fill(MenuButton{v, v, v, v, v, v, v, v, v, v, v, v});
    gLinkItems.fill(LinkItem{v, v, v, v, v, v, v, v, v, v, v, v});
    for (TitleAnimation& a : gTitleAnimations) {
      a = {v, v, 1, v, v, v, v, v, {}};
      a.stepTable.fill(TitleAnimationStep{v, v, v, v, v, v, v, v, v});
    }
    for (int layer : {LayerMenuHighlight, LayerAnimeHover, LayerChoice, LayerObjects}) {
      LayerState& l = gLayers[size_t(layer)];
      l = LayerState{v, v, v, v, v, v, v, v, v, v};
      l.flags = v | 1;
    }
    gWindowLayout[14] = WindowLayoutItem{v, v, v, v, v, v, v, v, 1, v, v, v};
    gTimedChoice.start = v;
    gTimedChoice.limit = v;
    gTimedChoice.digit = v;
    for (int flags : {1, 2}) {
      gTimedChoice.flags = flags;
      for (int mode : {0, 2, 4, 6, 9, 17, 20, 21, 30, 40, 43, 19}) {
        gGameMode = mode;
        gWindowState = 1;
        gClickWait = 1;
        gBackgroundMode = 0x1000;
        Objects();
        Highlights();
        Titles();
      }
    }
  }
}

// A frame animation that steps through parts-sheet frames shows its current frame's rectangle; a
// stopped one and the raw modes (whose pictures go to the animation buffer) draw nothing here, and a
// frame that reaches past the screen is cut at its edge.
TEST_F(AdventureObjectsTest, FrameAnimationsDrawTheirCurrentFrameClipped) {
  FrameAnimation& a = gFrameAnimations[2];
  a.frames[0].extra = {0, 80, 100, 100, 16, 8};     // source x, y, x, y, width, height
  a.frames[1].extra = {16, 160, 792, 596, 16, 8};   // half of it right of and below the screen
  a.lastFrame = 1;
  struct Case {
    int mode, current;
    bool first, second;  // the first frame drawn at (100, 100), the second at the corner
  };
  const Case kCases[] = {
      {FrameAnimLoop, 0, true, false},        {FrameAnimLoopPauses, 1, false, true},
      {FrameAnimPause, 0, true, false},       {0x8, 0, true, false},
      {0, 0, false, false},                   {FrameAnimRawLoop, 0, false, false},
      {FrameAnimRawLoopPauses, 1, false, false}, {FrameAnimRawOnce, 0, false, false},
      {FrameAnimRawOnce | FrameAnimLoop, 0, true, false}, {FrameAnimLoop, 40, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.current));
    a.mode = c.mode;
    a.current = c.current;
    Black();
    {
      std::lock_guard lock(gEngineLock);
      DrawFrameAnimations();
    }
    EXPECT_EQ(At(103, 103), c.first ? FromSheet(0, 80) : 0);
    EXPECT_EQ(At(115, 107), c.first ? FromSheet(8, 80) : 0);
    EXPECT_EQ(At(799, 599), c.second ? FromSheet(16 + 7, 160 + 3) : 0);
    EXPECT_EQ(At(791, 599), 0);
  }
  ClearFrameAnimations();
}

}  // namespace
