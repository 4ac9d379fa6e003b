/*
 * Compiles small chart scripts into a data06.odn in the fixture's folder, builds the chart from it
 * and calls the hover, click and compose functions directly. Results are read from the shared
 * engine globals (chart records, game mode, fade, layers) or, for drawing, from the frame buffer,
 * where sheets whose pixels name their own place show which source was copied. Hover and click act
 * only while gClickWait is 1, so the tests set it after loading and before moving the mouse. Flags
 * and counters have to be in place before the load, because the statements read them while the
 * chart is built.
 */
#include "engine/screens/chart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_probe_for_tests.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_screens.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/system_commands.h"
#include "engine/script/variables.h"
#include "engine/state/chart_records.h"
#include "engine/state/script_position.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"

namespace fs = std::filesystem;

namespace {

class ChartTest : public engine_fixture::EngineTest {
 public:
  // Compiles `body` as entry 5, replaces the data06.odn of the previous call and builds the chart
  // from it. LoadChartScreen clears the old records first, so a test can load again and again
  // without leftovers. A failed ASSERT here leaves only this helper; the test that called it runs
  // on.
  void Load(const std::string& body) {
    std::string error;
    const auto file = odnkit::CompileScreenScripts("@entry 5\n" + body, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", *file));
    ASSERT_TRUE(LoadChartScreen(5));
  }
  // Three boxes, a link each, an exit, save and title buttons.
  void LoadChart() {
    // In a box statement the first four numbers are its rectangle, the fifth its condition, the
    // sixth the flag, the last its index; the four before the index are the preview's source and
    // size. The links give boxes 0, 1 and 127 the targets 31, 32 and 33, and the exit 44, so a
    // target tells which object was clicked.
    Load("%SetChartObject(100,100,64,40,0,0,0,0,0,160,120,0);\n"
         "%SetChartObject(300,100,64,40,0,0,0,0,0,160,120,1);\n"
         "%SetChartObject(500,100,64,40,0,0,0,0,0,160,120,127);\n"
         "%SetChartLink(0,31);\n%SetChartLink(1,32);\n%SetChartLink(127,33);\n"
         "%SetChartExit(600,500,120,40,0,200);\n%SetExitLink(44);\n"
         "%SetChartSave(40,500,80,40,0,300);\n%SetChartTitle(200,500,80,40,0,400);\n");
  }
};

struct VisibilityCase {
  int condition;
  bool set;  // the flag it names is set
  bool visible;
};

TEST_F(ChartTest, BoxesShowByTheirConditions) {
  // Conditions 0 and 2 to 4 get one row each, 1 gets both flag states, and 9 stands for a number
  // with no meaning, which hides the box even with the flag set.
  const VisibilityCase kCases[] = {{0, false, true}, {1, false, false}, {1, true, true},  {2, true, true},
                                   {3, false, false}, {4, true, true},  {9, true, false}};
  for (const VisibilityCase& c : kCases) {
    SCOPED_TRACE("condition " + std::to_string(c.condition) + (c.set ? " set" : " clear"));
    ResetGameVariables();
    // Flag 7 is set in gFlags and on every page of gOmakeFlags, so a row need not say which of the
    // tables its condition reads.
    if (c.set) {
      gFlags[7] = 1;
      for (auto& page : gOmakeFlags) page[7] = 1;
    }
    // Box 4 and loot object 9 share rectangle, condition and flag, so a single row checks both
    // kinds; a shown box has visible 1, a shown loot object state 2.
    Load("%SetChartObject(10,10,64,40," + std::to_string(c.condition) + ",7,3,0,0,160,120,4);\n" +
         "%SetLootObject(10,10,64,40," + std::to_string(c.condition) + ",7,0,0,9);\n");
    EXPECT_EQ(gChartObjects[4].visible, c.visible ? 1 : 0);
    EXPECT_EQ(gChartLootObjects[9].state, c.visible ? 2 : 0);
    gClickWait = 1;
    ChartScreenMouseMove(20, 20);
    EXPECT_EQ(gChartHoverIndex, c.visible ? 4 : kChartHoverNone) << "hoverable only when shown";
  }
  // A flag set later shows nothing until the chart is loaded again.
  ResetGameVariables();
  Load("%SetChartObject(10,10,64,40,1,7,3,0,0,160,120,4);\n");
  // Visibility is worked out once, during the load, and stored in the record; this later change
  // must not reach it.
  gFlags[7] = 1;
  EXPECT_EQ(gChartObjects[4].visible, 0);
}

TEST_F(ChartTest, IndexesOutsideTheTablesAreIgnored) {
  // Counters the statements below refer to by index: counter 1 names box 5, counter 2 names box
  // 200, which does not exist, and the long counters lie below and above what the value display
  // can show. Counter 0 stays 0 and so names box 0.
  gCounters[1] = 5;
  gCounters[2] = 200;
  gLongCounters[3] = -5;
  gLongCounters[4] = 5000;
  gCounters[6] = 42;
  struct Case {
    const char* statement;
    std::function<void()> check;
  };
  // The first index past a table must be dropped, not wrapped: box 128 may not land in box 0, nor
  // loot object 256 in object 0. Values are limited instead of dropped, so -5 is stored as 0 and
  // 5000 as 999.
  const Case kCases[] = {
      {"%SetChartObject(1,2,3,4,0,0,0,0,0,0,0,128);",
       [] { EXPECT_EQ(gChartObjects[0].x, 0) << "box 128 lands nowhere"; }},
      {"%SetChartObject(1,2,3,4,1,500,0,0,0,0,0,3);", [] { EXPECT_EQ(gChartObjects[3].visible, 0) << "no flag 500"; }},
      {"%SetChartObject(1,2,3,4,2,5000,0,0,0,0,0,3);", [] { EXPECT_EQ(gChartObjects[3].visible, 0); }},
      {"%SetLootObject(1,2,3,4,0,0,0,0,256);", [] { EXPECT_EQ(gChartLootObjects[0].x, 0); }},
      {"%SetChartLink(128,9);", [] { EXPECT_EQ(gChartLinks[0], 0); }},
      {"%SetChartPosition(0);",
       [] {
         EXPECT_EQ(gChartParts[ChartPartMarker].defined, 1);
         EXPECT_EQ(gChartParts[ChartPartMarker].sourceY, 100) << "the marker of box 0";
       }},
      {"%SetChartPosition(1);",
       [] {
         EXPECT_EQ(gChartParts[ChartPartMarker].value, 5);
         EXPECT_EQ(gChartParts[ChartPartMarker].sourceY, 0);
       }},
      {"%SetChartPosition(2);", [] { EXPECT_EQ(gChartParts[ChartPartMarker].defined, 0) << "no box 200"; }},
      {"%SetChartPosition(150);", [] { EXPECT_EQ(gChartParts[ChartPartMarker].defined, 0); }},
      {"%SetValue(0,0,16,16,0,0,3,3);", [] { EXPECT_EQ(gChartParts[ChartPartValue].value, 0) << "negative"; }},
      {"%SetValue(0,0,16,16,0,0,3,4);", [] { EXPECT_EQ(gChartParts[ChartPartValue].value, 999) << "four digits"; }},
      {"%SetValue(0,0,16,16,0,0,3,10);", [] { EXPECT_EQ(gChartParts[ChartPartValue].value, 0) << "no counter 10"; }},
      {"%SetValue(0,0,16,16,0,0,2,6);", [] { EXPECT_EQ(gChartParts[ChartPartValue].value, 42); }},
      {"%SetValue(0,0,16,16,0,0,1,100);", [] { EXPECT_EQ(gChartParts[ChartPartValue].defined, 1); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    Load(std::string(c.statement) + "\n");
    c.check();
    // Nothing is expected of the picture; composing only has to get through with the records this
    // statement left.
    ComposeChartScreen();
  }
}

TEST_F(ChartTest, HoverPlaysOncePerBoxAndNeverReachesBox127) {
  LoadChart();
  gClickWait = 1;
  ChartScreenMouseMove(110, 110);
  EXPECT_EQ(gChartHoverIndex, 0);
  EXPECT_EQ(gChartParts[ChartPartPreview].defined, 1);
  EXPECT_EQ(gChartParts[ChartPartPreview].x, 640);
  EXPECT_EQ(gChartParts[ChartPartHighlight].sourceX, 64);
  // 164 is 100 + 64 and 140 is 100 + 40, so the far edges count as inside and a 64 x 40 box
  // answers on 65 x 41 points.
  ChartScreenMouseMove(164, 140);  // the edges belong to the box
  EXPECT_EQ(gChartHoverIndex, 0);
  // The point lies well inside box 127, which is loaded with condition 0, so only its index keeps
  // it from being hit. Leaving box 0 also has to take its preview away.
  ChartScreenMouseMove(510, 110);
  EXPECT_EQ(gChartHoverIndex, kChartHoverNone) << "box 127 is never hit";
  EXPECT_EQ(gChartParts[ChartPartPreview].defined, 0);
  ChartScreenMouseMove(610, 510);
  EXPECT_EQ(gChartHoverIndex, kChartHoverExit);
  EXPECT_EQ(gChartParts[ChartPartHighlight].sourceY, 200);
  // The pointer moves onto box 0, but with no click awaited the hover keeps its last value instead
  // of being cleared.
  gClickWait = 0;
  ChartScreenMouseMove(110, 110);
  EXPECT_EQ(gChartHoverIndex, kChartHoverExit) << "nothing while no click is awaited";
}

// The preview of the hovered box is its own picture's rectangle from the box's preview source, at the
// preview's place; a second box shows its own source, not the first's.
TEST_F(ChartTest, APreviewShowsItsBoxsOwnSource) {
  Load("%SetChartObject(100,100,64,40,0,0,0,48,24,160,120,0);\n"
       "%SetChartObject(300,100,64,40,0,0,0,200,96,80,64,1);\n");
  ProbeCpuFeatures();  // the blenders draw nothing before the processor is known
  struct Case {
    int hoverX;
    picture_probe::Point source;
    int width, height;
  };
  for (const Case c : {Case{110, {48, 24}, 160, 120}, Case{310, {200, 96}, 80, 64}}) {
    SCOPED_TRACE(c.hoverX);
    gClickWait = 1;
    ChartScreenMouseMove(c.hoverX, 110);
    // Every pixel of the preview picture names its place.
    picture_probe::NameSheet(gTransitionImage, gScreenPartsImage);
    // An empty background names no place, so any point read back from the frame can only come from
    // the preview.
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(0));
    ComposeChartScreen();
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, 640, 340), c.source);
    // The last pixel proves the size as well as the origin: for box 0 it is source (48 + 159, 24 +
    // 119) = (207, 143), read at screen (799, 459).
    const picture_probe::Point last{c.source.x + c.width - 1, c.source.y + c.height - 1};
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, 640 + c.width - 1, 340 + c.height - 1), last);
    // For the second box this is column 720, which the first box's 160 wide preview had covered,
    // so it also shows that the old preview is gone from the frame.
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, 640 + c.width, 340), std::nullopt);
  }
}

TEST_F(ChartTest, ClicksOfTheTwoModes) {
  struct Case {
    const char* name;
    int mode, x, y, flag, clickWait;
    std::function<void()> check;
    bool saveScreenSetUp = true;
  };
  // Each row gives the mode, the click point, the click's flag and the gClickWait at that moment.
  // In main mode the flag is 1 for left clicks too, so there it must not mean leaving by the exit
  // as it does in select mode.
  const Case kCases[] = {
      {"select mode: a box jumps to its scene", GameModeChartSelect, 310, 110, 0, 1,
       [] {
         EXPECT_EQ(gPendingTarget, 32);
         EXPECT_EQ(gScriptIndex, 32);
         EXPECT_EQ(gFadeKind, LayerEffectSceneReveal);
         EXPECT_EQ(gClickWait, 0);
         EXPECT_EQ(gChartHoverIndex, kChartHoverNone);
       }},
      {"select mode: a right click anywhere leaves by the exit link", GameModeChartSelect, 310, 110, 1, 1,
       [] {
         EXPECT_EQ(gScriptIndex, 44);
         EXPECT_EQ(gFadeKind, LayerEffectSceneClear);
       }},
      {"select mode: the exit button", GameModeChartSelect, 650, 520, 0, 1,
       [] { EXPECT_EQ(gFadeKind, LayerEffectSceneClear); }},
      {"select mode: box 127 is not there", GameModeChartSelect, 510, 110, 0, 1, [] { EXPECT_EQ(gFadeKind, 0); }},
      {"main mode: every click jumps", GameModeChartMain, 110, 110, 1, 1, [] { EXPECT_EQ(gPendingTarget, 31); }},
      {"main mode: the title button asks", GameModeChartMain, 210, 510, 1, 1,
       [] { EXPECT_EQ(gGameMode, GameModeConfirm); }},
      {"main mode: the save screen forgets the hovered box", GameModeChartMain, 50, 510, 1, 1,
       [] {
         EXPECT_EQ(gGameMode, GameModeSaveScreen);
         EXPECT_EQ(gChartHoverIndex, kChartHoverNone);
       }},
      {"no click awaited: nothing", GameModeChartSelect, 310, 110, 0, 0, [] { EXPECT_EQ(gFadeKind, 0); }},
      {"main mode: no save screen before it is set up", GameModeChartMain, 50, 510, 1, 1,
       [] { EXPECT_EQ(gGameMode, GameModeChartMain); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A click changes mode, fade and hover, so every row starts from a reset engine with its
    // buffers and confirm box set up anew; the title row opens that box.
    ResetEngineForRun();
    ASSERT_TRUE(InitFrameBuffers(1));
    InitConfirmBox();
    if (c.saveScreenSetUp)
      SetupSaveSystem(0, 1);
    else
      FreeSaveSystem();
    LoadChart();
    gGameMode = c.mode;
    // The hover always runs with a click awaited, and the row's own value is set only afterwards.
    // This way the row without an awaited click tests the click's own check while a box is already
    // hovered.
    gClickWait = 1;
    ChartScreenMouseMove(c.x, c.y);
    gClickWait = c.clickWait;
    ChartScreenClick(c.x, c.y, c.flag);
    c.check();
    FreeConfirmBox();
  }
}

TEST_F(ChartTest, BrowseLeavesByTheExitEvenUndefined) {
  // Only a link is loaded, so the exit's record stays all zero; with edges counted as inside, its
  // empty rectangle still holds the one point (0, 0).
  Load("%SetChartLink(0,1);\n");
  gGameMode = GameModeChartBrowse;
  ChartBrowseClick(300, 300, 0);
  EXPECT_EQ(gGameMode, GameModeChartBrowse) << "off the exit";
  ChartBrowseClick(0, 0, 0);
  EXPECT_EQ(gGameMode, GameModeChartTransition) << "the rectangle of an undefined exit";
  EXPECT_EQ(gFadeKind, 32);
  EXPECT_EQ(gFadeSpeed, 9000);
  // The first exit has left browse mode and started a fade; both are put back so the right click
  // is judged on its own.
  gGameMode = GameModeChartBrowse;
  gFadeKind = 0;
  ChartBrowseClick(300, 300, 1);
  EXPECT_EQ(gGameMode, GameModeChartTransition) << "a right click anywhere";
}

TEST_F(ChartTest, SetChartModeOpensWithAFadeFromBlack) {
  for (uint8_t effectsOff : {0, 1}) {
    SCOPED_TRACE(int(effectsOff));
    LoadChart();
    // The links are wiped and the mask is filled with 0x44, so the values checked at the end can
    // only come from the command itself.
    gChartLinks.fill(0);
    gOptEffectsOff = effectsOff;
    std::fill(gScreenPartsMask.begin(), gScreenPartsMask.end(), uint8_t(0x44));
    ScriptCommand c;
    // The first argument is the chart entry and the second the mode after the fade; they turn up
    // again in the window layer's value4 and the fade layer's value5.
    c.n[0] = 5;
    c.n[1] = 1;
    EXPECT_EQ(CmdSetChartMode(c), CommandResultYield);
    EXPECT_EQ(gGameMode, GameModeChart);
    EXPECT_EQ(gActiveLayer, LayerChartFade);
    EXPECT_EQ(gFadeKind, 4);
    EXPECT_EQ(gFadeAlpha, effectsOff ? 15 : 255);
    EXPECT_EQ(gFadeSpeed, 4500);
    EXPECT_EQ(gClickWait, 1);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(gLayers[LayerFade].value5, 1) << "the select mode follows the fade";
    EXPECT_EQ(gLayers[LayerWindow].value4, 5) << "kept for a save";
    EXPECT_EQ(gScreenPartsMask[0], 0) << "the fade starts from black";
    EXPECT_EQ(gChartLinks[1], 32) << "the chart's entry was built";
  }
  // The option is a global the last turn left at 1, so it is cleared for whatever runs next.
  gOptEffectsOff = 0;
}

// The value display's digits, each `width` wide from the digit-0 source: ones at x + width + 12, tens
// at x + width / 2 + 6, hundreds at x.
TEST_F(ChartTest, ValueDigitsStandAtTheirPlaces) {
  ProbeCpuFeatures();
  picture_probe::NameSheet(gPartsImage, gPartsMask);
  gGameMode = GameModeChartMain;
  struct Case {
    int value;
    int hundreds, tens, ones;  // -1: not drawn
  } kCases[] = {{7, -1, -1, 7}, {42, -1, 4, 2}, {305, 3, 0, 5}};
  // Leading zeros are not drawn, but a zero between digits is: 7 shows one digit, while 305 shows
  // its 0 in the tens place.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    // The record is filled by hand, without a chart file: place (100, 200), digits 16 x 16, digit
    // 0 at source (0, 500), then the value and the defined mark.
    gChartParts[ChartPartValue] = ChartPart{100, 200, 16, 16, 0, 500, c.value, 1};
    ComposeChartScreen();
    // Column 2 and row 2 of each digit: the next digit to the right covers a digit's last columns.
    const std::pair<int, int> places[] = {{100, c.hundreds}, {114, c.tens}, {128, c.ones}};
    for (auto [x, digit] : places) {
      const std::optional<picture_probe::Point> shown = picture_probe::SourceAt(gFrameBuffer, x + 2, 202);
      if (digit < 0)
        EXPECT_FALSE(shown) << "at x " << x;
      else
        EXPECT_EQ(shown, (picture_probe::Point{16 * digit + 2, 502})) << "at x " << x;
    }
    // The ones digit covers columns 128 to 143 and rows 200 to 215, so this is its last pixel, and
    // the two checks below lie one column and one row beyond it.
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, 143, 215), (picture_probe::Point{16 * c.ones + 15, 515}));
    EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, 144, 202));
    EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, 130, 216));
  }
}

}  // namespace
