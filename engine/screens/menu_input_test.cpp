/*
 * Drives the mouse handlers of the script menus, the viewer's click wait and the temp movie strip
 * in a headless engine. A test writes button records straight into the global tables, sets
 * gGameMode to choose which handlers answer, then moves or clicks through the engine's mouse entry
 * points. Results are read back from globals: the script index and statement count for a jump, the
 * mode, the layer fields for highlights and animations, and play counters standing in the sound
 * buffers. Since the handlers leave their mode and wait changed, loops over cases set these again
 * before every input.
 */
#include "engine/screens/menu_input.h"
#include "engine/app/engine_fixture_for_tests.h"
#include "engine/screens/settings_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/reset.h"
#include "engine/core/adventure_objects.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_probe_for_tests.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/media/counting_sound_for_tests.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"
#include "engine/state/menu_records.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace {

// Starts from empty menu tables and fresh sound counters, so a test states only the records it
// needs. A zeroed button has flags 0, value 0 and a rectangle that covers just the point (0, 0),
// which is why the tests point elsewhere when they mean to miss.
class MenuInputTest : public ::testing::Test {
 protected:
  // The screen size is set before InitFrameBuffers because the load menu picks its wide or narrow
  // highlight by the frame width. The buffers are made anew, so the play counts a test compares
  // cover that test alone.
  void SetUp() override {
    h_ = &engine_fixture::StartHeadlessEngine();
    gScreenWidth = 800;
    gScreenHeight = 600;
    ASSERT_TRUE(InitFrameBuffers(1));
    Clear();
    hover_ = std::make_shared<CountingBuffer>();
    click_ = std::make_shared<CountingBuffer>();
    gHoverSoundBuffer = hover_;
    gClickSoundBuffer = click_;
    gSoundOn[2] = 1;
  }
  // The global buffer pointers are dropped first, so no counter of this test stays installed for
  // the next one. The tables are emptied too, as they are globals that outlive the fixture object.
  void TearDown() override {
    gHoverSoundBuffer.reset();
    gClickSoundBuffer.reset();
    Clear();
    ResetEngineForRun();
  }
  // Also run at the start of a test, so records left by anything that ran earlier cannot catch a
  // point.
  static void Clear() {
    gMenuButtons.fill(MenuButton{});
    gScreenObjects.fill(ScreenObject{});
    gRollAnimations.fill(RollAnimation{});
    ResetMouseState();
  }
  // A game-coordinate point through the engine's own mouse entry points.
  void Move(int x, int y) {
    // The hover update takes no point of its own, so the cursor has to be placed before it. Clicks
    // differ: HandleLeftClick and HandleRightClick are given their point directly and do not need
    // a move first.
    h_->SetCursor(x, y);
    UpdateMouseHover();
  }
  static const LayerState& Highlight() { return gLayers[LayerMenuHighlight]; }
  // Tests the shown bit rather than the whole field. Hiding the highlight writes 0 to flags but
  // leaves the rectangle and speed of the last button, so those fields mean something only while
  // this is true.
  static bool Lit() { return (Highlight().flags & LayerEffectShown) != 0; }
  // Not owned: it points at the backend that StartHeadlessEngine returned by reference.
  platform::HeadlessBackend* h_ = nullptr;
  // Shared with the global sound buffers, so the test can read the counts while the engine plays
  // through the same objects.
  std::shared_ptr<CountingBuffer> hover_, click_;
};

// Both edges belong to a button: x 100 with width 50 takes 100 to 150, so 151 misses, and y 200
// with height 20 takes 200 to 220.
TEST_F(MenuInputTest, MenuButtonsHitOnTheirEdgesAndSoundOncePerButton) {
  gGameMode = GameModeMenu;
  gMenuButtons[1] = {.x = 100, .y = 200, .width = 50, .height = 20, .hoverSourceX = 8, .hoverSourceY = 16, .flags = 1,
                     .target = 12};
  struct HoverCase {
    int x, y;
    bool lit;
  };
  const HoverCase kCases[] = {{100, 200, true}, {150, 220, true}, {151, 220, false}, {150, 221, false},
                              {99, 210, false}, {125, 199, false}};
  // The order of the cases matters for the sound count below. The two hits come first and in a
  // row, so the second finds button 1 already in gLastHoverItem and stays silent, and the misses
  // then set it to -1.
  for (const HoverCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Move(c.x, c.y);
    EXPECT_EQ(Lit(), c.lit);
    EXPECT_EQ(gLastHoverItem, c.lit ? 1 : -1);
    if (c.lit) {
      // The highlight layer carries the button's x in value0, the x of its hover picture in value2
      // and its width in value4, while speed holds the button's index.
      EXPECT_EQ(Highlight().value0, 100);
      EXPECT_EQ(Highlight().value2, 8);
      EXPECT_EQ(Highlight().value4, 50);
      EXPECT_EQ(Highlight().speed, 1);
    }
  }
  // Entered once, then left: one sound; entered again and moved on it: one more.
  EXPECT_EQ(hover_->plays, 1);
  // The misses forgot the button, so this move counts as a new entry; the next one stays on button
  // 1 and adds nothing.
  Move(120, 210);
  Move(121, 211);
  EXPECT_EQ(hover_->plays, 2);
}

// Record 25 lies between the two limits: MenuHover stops before 24 and MenuClick before 28. It
// therefore never lights under the cursor but can still be chosen.
TEST_F(MenuInputTest, MenusHoverButtons0To23AndTake0To27) {
  gGameMode = GameModeMenu;
  gMenuButtons[25] = {.x = 0, .y = 0, .width = 100, .height = 100, .flags = 1, .target = 7};
  Move(50, 50);
  EXPECT_FALSE(Lit());
  EXPECT_EQ(hover_->plays, 0);
  HandleLeftClick(50, 50);
  EXPECT_EQ(gGameMode, GameModeMenuChosen);
  EXPECT_EQ(gScriptIndex, 7);
  EXPECT_EQ(gStatementCount, 0);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gLayers[LayerObjects].flags, 0);
  // Lit although the move did not light it, because MenuClick highlights the chosen button itself.
  EXPECT_TRUE(Lit());
  EXPECT_EQ(click_->plays, 1);
  // Button 28 is out of the click's reach.
  gGameMode = GameModeMenu;
  // Put back to 0 so that a wrong jump to script 7 would show; the index still holds 7 from the
  // first click.
  gScriptIndex = 0;
  gMenuButtons[25] = {};
  gMenuButtons[28] = {.x = 0, .y = 0, .width = 100, .height = 100, .flags = 1, .target = 7};
  HandleLeftClick(50, 50);
  EXPECT_EQ(gGameMode, GameModeMenu);
  EXPECT_EQ(gScriptIndex, 0);
}

// Two animations belong to button 0: kind 1 plays on hover and kind 16 on choice. RollOf compares
// both button and kind, so the zeroed records, which also name button 0, are passed over for their
// kind 0.
TEST_F(MenuInputTest, RollAnimationsFollowTheHoveredButtonAndTheChoice) {
  gGameMode = GameModeMenu;
  gMenuButtons[0] = {.x = 0, .y = 0, .width = 10, .height = 10, .flags = 1, .target = 3};
  gMenuButtons[1] = {.x = 20, .y = 0, .width = 10, .height = 10, .flags = 1, .target = 4};
  gRollAnimations[4] = {.x = 300, .y = 310, .width = 16, .height = 8, .sourceX = 40, .sourceY = 50, .kind = 1,
                        .framesPerRow = 3, .button = 0, .frameCount = 5};
  gRollAnimations[5] = {.x = 1, .y = 2, .width = 8, .height = 8, .kind = 16, .framesPerRow = 1, .button = 0,
                        .frameCount = 2};
  const LayerState& roll = gLayers[LayerAnimeHover];
  Move(5, 5);
  EXPECT_EQ(roll.flags, 1);
  EXPECT_EQ(roll.value0, 300);
  EXPECT_EQ(roll.value2, 40);
  // For this layer image is the frames per row, speed the frame count and alpha the current frame,
  // which starts at 0.
  EXPECT_EQ(roll.image, 3);
  EXPECT_EQ(roll.speed, 5);
  EXPECT_EQ(roll.alpha, 0);
  // Straight onto a button without an animation: the old one stops.
  Move(25, 5);
  EXPECT_EQ(roll.flags, 0);
  Move(5, 5);
  HandleLeftClick(5, 5);
  EXPECT_EQ(roll.flags, 16);
  EXPECT_EQ(roll.value0, 1);
  // MenuClick first sets gScriptReady to 1 and clears it again only when a choice animation is
  // found, so that order has to stay.
  EXPECT_EQ(gScriptReady, 0) << "the script waits for the selection animation";
}

// Two buttons share one rectangle, and the handlers stop at the first record under the point even
// if it is disabled. With flags 0 and 1 the enabled button 1 is therefore never reached, and
// script 21 is never the result.
TEST_F(MenuInputTest, FlagMenusStopAtTheFirstButtonUnderThePoint) {
  struct FlagCase {
    int mode;
    uint8_t first, second;  // the flags (or counters) of the two buttons
    bool jumps;
    int target;
  };
  // Button 0 over button 1; button 0's flag number is out of range in the last case.
  const FlagCase kCases[] = {
      {GameModeFlagMenu, 0, 1, false, 0},    {GameModeFlagMenu, 1, 0, true, 20},
      {GameModeFlagMenuAlt, 0, 1, false, 0}, {GameModeCounterMenu, 5, 9, false, 0},
      {GameModeCounterMenu, 6, 9, true, 20},
  };
  for (const FlagCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.first));
    gGameMode = c.mode;
    gScriptIndex = 0;
    gFlags.fill(0);
    gCounters.fill(0);
    gFlags[3] = c.first;
    gFlags[4] = c.second;
    gCounters[3] = c.first;
    gCounters[4] = c.second;
    // The value 5 matters only to the counter menu, where it is a threshold to be exceeded: a
    // counter of 5 leaves the button disabled and 6 enables it. The flag menus look at number
    // alone.
    gMenuButtons[0] = {.x = 0, .y = 0, .width = 100, .height = 100, .flags = 1, .target = 20, .number = 3, .value = 5};
    gMenuButtons[1] = {.x = 0, .y = 0, .width = 100, .height = 100, .flags = 1, .target = 21, .number = 4, .value = 5};
    Move(50, 50);
    EXPECT_EQ(Lit(), c.jumps) << "highlighted only while enabled";
    HandleLeftClick(50, 50);
    EXPECT_EQ(gGameMode, c.jumps ? GameModeScript : c.mode);
    EXPECT_EQ(gScriptIndex, c.target);
  }
  gGameMode = GameModeFlagMenu;
  gMenuButtons[0].number = 100;
  // With the flags all set, nothing but the range check on the number can keep button 0 disabled.
  // Button 1 beneath it is enabled, so staying in the mode also shows that the search ended at
  // button 0.
  gFlags.fill(1);
  HandleLeftClick(50, 50);
  EXPECT_EQ(gGameMode, GameModeFlagMenu) << "a flag number outside the table is a disabled button";
  EXPECT_EQ(hover_->plays, 0);
}

TEST_F(MenuInputTest, LoadMenuPreviewsASlotOncePerChange) {
  gGameMode = GameModeLoadMenu;
  // The highlight's image remembers the slot last previewed. Left at 0 it would claim that slot 0
  // had been previewed already, and the first move would paint nothing.
  gLayers[LayerMenuHighlight].image = -1;
  gMenuButtons[0] = {.x = 100, .y = 100, .width = 435, .height = 20, .flags = 1, .target = 3, .value = 1};
  gMenuButtons[1] = {.x = 100, .y = 140, .width = 435, .height = 20, .flags = 1, .target = 4, .value = 1};
  gMenuButtons[2] = {.x = 100, .y = 180, .width = 435, .height = 20, .flags = 1, .target = 5, .value = 0};
  // A preview paints the date text's white ground into gTextImage: a move that previews leaves it white.
  std::map<int, int> previews;
  for (auto [x, y] : {std::pair{200, 110}, std::pair{210, 112}, std::pair{200, 150}, std::pair{200, 150},
                      std::pair{200, 190}, std::pair{200, 150}, std::pair{10, 10}, std::pair{200, 150}}) {
    // Blackened before every move, so white afterwards can only come from a preview made by that
    // move.
    gTextImage[0] = 0;
    Move(x, y);
    // Sorts the moves by the target of the button at that height: 3 above y 130, 4 above 170,
    // otherwise 5.
    if (gTextImage[0] == 255) ++previews[y < 130 ? 3 : y < 170 ? 4 : 5];
  }
  // Slot 3 once, slot 4 three times: each time it was entered anew, leaving every slot forgets it.
  EXPECT_EQ(previews[3], 1);
  EXPECT_EQ(previews[4], 3);
  EXPECT_EQ(previews[5], 0) << "an unused slot has no preview";
  // The last move was on slot 1, whose button is at (100, 140); the wide highlight starts 4 pixels
  // up and left, at (96, 136).
  EXPECT_EQ(Highlight().value0, 96);
  EXPECT_EQ(Highlight().value1, 136);
  EXPECT_EQ(Highlight().value4, 440);
  EXPECT_EQ(Highlight().speed, 1);
  // A used slot asks to load; an unused one does nothing.
  HandleLeftClick(200, 190);
  EXPECT_EQ(gGameMode, GameModeLoadMenu);
  HandleLeftClick(200, 150);
  EXPECT_EQ(gGameMode, GameModeConfirm);
  EXPECT_EQ(gConfirmAction, int32_t(ConfirmAction::LoadMenuSlot));
  // The box is given the button's index, 1, not the slot number 4 that the button has as its
  // target.
  EXPECT_EQ(gConfirmArg, 1);
}

// The hovered slot of the load menu is lit with the slot highlight of the parts sheet: in the wide
// layout 440 x 32 from (240, 520), four pixels up and left of the button; in the narrow one 288 x 21
// from (320, 0), two pixels up. Composed over a sheet whose every pixel names its place, the frame
// shows which picture the highlight took.
TEST_F(MenuInputTest, LoadMenuLightsTheHoveredSlotWithTheSheetsSlotHighlight) {
  using picture_probe::Point;
  // One row per layout: the frame size, the button's x, where the highlight must begin on the
  // frame and in the sheet, and its size. The buttons are 200 wide in both, as the highlight takes
  // its size from the layout and not from the record.
  struct Case {
    int screenWidth, screenHeight, buttonX;
    Point corner, source;
    int w, h;
  } kCases[] = {{800, 600, 100, {96, 96}, {240, 520}, 440, 32}, {640, 480, 60, {60, 98}, {320, 0}, 288, 21}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("screen width " + std::to_string(c.screenWidth));
    gScreenWidth = c.screenWidth;
    gScreenHeight = c.screenHeight;
    ASSERT_TRUE(InitFrameBuffers(1));
    ProbeCpuFeatures();
    picture_probe::NameSheet(gPartsImage, gPartsMask);
    gGameMode = GameModeLoadMenu;
    gLayers[LayerObjects].flags = LayerEffectShown;
    gLayers[LayerMenuHighlight].image = -1;
    gMenuButtons[0] = {.x = c.buttonX, .y = 100, .width = 200, .height = 20, .flags = 1, .target = 3, .value = 1};
    gMenuButtons[1] = {.x = c.buttonX, .y = 200, .width = 200, .height = 20, .flags = 1, .target = 4, .value = 1};
    Move(c.buttonX + 50, 110);
    ASSERT_TRUE(Lit());
    // Cleared so that a pixel the highlight does not cover names no place in the sheet, which the
    // checks outside its edges rely on.
    std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
    {
      // The hover handlers write the layers under this lock, so drawing them takes it as well.
      std::lock_guard lock(gEngineLock);
      DrawAdventureObjects();
    }
    const auto shown = [](int x, int y) { return picture_probe::SourceAt(gFrameBuffer, x, y); };
    // The last pixels inside. The wide case gives 96 + 440 - 1 = 535 and 96 + 32 - 1 = 127, which
    // must show (679, 551) of the sheet.
    const int right = c.corner.x + c.w - 1, bottom = c.corner.y + c.h - 1;
    EXPECT_EQ(shown(c.corner.x, c.corner.y), c.source);
    EXPECT_EQ(shown(right, bottom), (Point{c.source.x + c.w - 1, c.source.y + c.h - 1}));
    EXPECT_FALSE(shown(c.corner.x - 1, c.corner.y + 5));
    EXPECT_FALSE(shown(c.corner.x + 5, c.corner.y - 1));
    EXPECT_FALSE(shown(right + 1, c.corner.y + 5));
    EXPECT_FALSE(shown(c.corner.x + 5, bottom + 1));
    // The second button is 100 lower, so this is the row where its own highlight would begin: 196
    // in the wide case, 198 in the narrow one.
    EXPECT_FALSE(shown(c.corner.x + 5, c.corner.y + 100)) << "the slot below is not lit";
  }
}

// An item is unlocked by gOmakeFlags[number][value], here page 1, flag 9. Choosing it stores the
// script being left, 40, in gPendingTarget before the jump overwrites the index; the viewer's
// right click later goes back to that script.
TEST_F(MenuInputTest, ExtraMenuTakesUnlockedItemsAndTheWayBack) {
  gGameMode = GameModeOmakeMenu;
  gClickWait = 1;
  gScriptIndex = 40;
  for (auto& page : gOmakeFlags) page.fill(0);
  gMenuButtons[0] = {.x = 0, .y = 0, .width = 50, .height = 50, .flags = 2, .target = 60, .number = 1, .value = 9};
  gMenuButtons[31] = {.flags = 1, .target = 70};
  HandleLeftClick(20, 20);
  EXPECT_EQ(gScriptIndex, 40) << "a locked item";
  gOmakeFlags[1][9] = 1;
  Move(20, 20);
  EXPECT_TRUE(Lit());
  HandleLeftClick(20, 20);
  EXPECT_EQ(gScriptIndex, 60);
  EXPECT_EQ(gPendingTarget, 40);
  EXPECT_EQ(gFadeKind, LayerEffectSceneReveal);
  EXPECT_EQ(gActiveLayer, LayerFade);
  EXPECT_EQ(gClickWait, 0);
  // The chosen item's fade set the wait to 0, and the menu ignores clicks unless one is awaited.
  // The mode needs no reset, because the extra menu's handlers leave it alone.
  gClickWait = 1;
  // Far from any button on purpose: the right click looks only at record 31's flags and target,
  // never at its rectangle.
  HandleRightClick(300, 300);
  EXPECT_EQ(gScriptIndex, 70);
  EXPECT_EQ(gFadeKind, LayerEffectSceneClear);
  EXPECT_FALSE(Lit());
  // Only the accepted item made a sound; the locked item and the right click are silent.
  EXPECT_EQ(click_->plays, 1);
}

// The script and statement start at 99 and 5, so both must be overwritten for a case to pass.
// Button 31 names script 33 throughout, yet just the two menus use it: the viewer takes
// gPendingTarget, or 1 when that is 0, and the link menu goes to 11.
TEST_F(MenuInputTest, BackButtonsAndTheViewerJumpWithAFreshCount) {
  struct BackCase {
    const char* name;
    int mode;
    int32_t pendingTarget;
    int script, modeAfter;
  };
  const BackCase kCases[] = {
      {"a menu's back button", GameModeMenu, 0, 33, GameModeScript},
      {"the load menu's", GameModeLoadMenu, 0, 33, GameModeScript},
      {"the viewer back to its section", GameModeViewer, 15, 15, GameModeSceneChange},
      {"the viewer without one", GameModeViewer, 0, 1, GameModeSceneChange},
      {"the second link menu", GameModeLinkMenuAlt, 0, 11, GameModeLinkChosen},
  };
  for (const BackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gMenuButtons[31] = {.flags = 1, .target = 33};
    gGameMode = c.mode;
    gPendingTarget = c.pendingTarget;
    gClickWait = 1;
    gScriptIndex = 99;
    gStatementCount = 5;
    HandleRightClick(10, 10);
    EXPECT_EQ(gScriptIndex, c.script);
    EXPECT_EQ(gStatementCount, 0);
    EXPECT_EQ(gGameMode, c.modeAfter);
  }
  // The viewer's left click counts the wait down and then moves the view on.
  gGameMode = GameModeViewer;
  gViewList.stepLimit = 1;
  // Two clicks are needed: the first lowers the wait from 2 to 1 and does nothing more, the second
  // finds it at 1 and advances the view.
  gClickWait = 2;
  HandleLeftClick(10, 10);
  EXPECT_EQ(gViewList.steps, 0);
  HandleLeftClick(10, 10);
  EXPECT_EQ(gViewList.steps, 1);
  EXPECT_EQ(gScriptReady, 1);
}

// Width and height are left out of the record because the cross has fixed measures; only x and y
// move it. At (176, 129) the point is right of the top arm and one row above the bar, so a plain
// bounding rectangle would wrongly take it.
TEST_F(MenuInputTest, LinkButtonsAreCrossShaped) {
  gGameMode = GameModeLinkMenu;
  gMenuButtons[6] = {.x = 100, .y = 100, .flags = 1, .target = 44};
  struct CrossCase {
    int x, y;
    bool hit;
  };
  // The top arm 127..175 x 100..130, the bar 100..204 x 130..179, the bottom arm 127..175 x 179..209.
  const CrossCase kCases[] = {{127, 100, true}, {175, 100, true}, {126, 100, false}, {176, 129, false},
                              {100, 130, true}, {204, 179, true}, {205, 150, false}, {100, 180, false},
                              {127, 209, true}, {175, 209, true}, {150, 210, false}, {126, 200, false}};
  for (const CrossCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // A hit moves the mode on to GameModeLinkChosen, so it is set again for every case.
    gGameMode = GameModeLinkMenu;
    gScriptIndex = 0;
    HandleLeftClick(c.x, c.y);
    EXPECT_EQ(gScriptIndex, c.hit ? 44 : 0);
    EXPECT_EQ(gGameMode, c.hit ? GameModeLinkChosen : GameModeLinkMenu);
  }
}

TEST_F(MenuInputTest, TempMovieTogglesTurnTheLoopOnceAndTheSettingsKeepTheWaitsTime) {
  gGameMode = GameModeTempMovie;
  // The strip shows while the point is on object 0.
  gScreenObjects[0] = {.x = 0, .y = 0, .width = 200, .height = 50};
  // The two loop toggles lie on one spot.
  gMenuButtons[18] = {.x = 0, .y = 0, .width = 40, .height = 40, .flags = 2};
  gMenuButtons[19] = {.x = 0, .y = 0, .width = 40, .height = 40, .flags = 4};
  gMovieLoopStop = 1;
  // Starts above 0 so that the reset made by a toggle can be seen.
  gTempMovie.stepCounter = 7;
  // Needed before the clicks: being on the strip sets the objects layer's alpha to 255, and
  // TempMovieClick ignores clicks at any other alpha.
  Move(20, 20);
  EXPECT_EQ(Highlight().speed, 18) << "the toggle that would do nothing is passed over";
  // Button 18 clears the stop and returns at once. If the search went on, button 19 would find the
  // loop running and stop it again within the same click.
  HandleLeftClick(20, 20);
  EXPECT_EQ(gMovieLoopStop, 0);
  EXPECT_EQ(gTempMovie.stepCounter, 0);
  HandleLeftClick(20, 20);
  EXPECT_EQ(gMovieLoopStop, 1);
  // The settings button suspends a timed wait: the time left, counted from now.
  gMenuButtons[3] = {.x = 100, .y = 0, .width = 40, .height = 40, .flags = 256};
  LayerState& wait = gLayers[LayerScreenEffect];
  wait.flags = LayerEffectTimedWait;
  // While the wait runs, alpha is the time at which it ends. Opening the settings turns it into
  // the time left, end minus now, and sets speed to 1; the exact 1500 below needs the clock to
  // read the same at both moments.
  wait.alpha = int32_t(platform::TimeMs()) + 1500;
  HandleLeftClick(120, 20);
  EXPECT_EQ(gGameMode, GameModeTempMovie) << "no settings screen was set up";
  SetOptionLayout(40);
  HandleLeftClick(120, 20);
  EXPECT_EQ(gGameMode, GameModeSettings);
  EXPECT_EQ(wait.flags, 0);
  EXPECT_EQ(wait.alpha, 1500);
  EXPECT_EQ(wait.speed, 1);
  EXPECT_EQ(gLayers[LayerObjects].flags, 0);
  // A click while the strip is hidden does nothing.
  gGameMode = GameModeTempMovie;
  // Opening the settings set the strip's alpha to 0. With the stop at 1, button 18 under this
  // point would clear it if the click were taken.
  gMovieLoopStop = 1;
  HandleLeftClick(20, 20);
  EXPECT_EQ(gMovieLoopStop, 1);
}

// The point is in the bottom left corner of the 800 x 600 screen. Refusing restores the mode the
// box was opened from and clears the pending action to 0.
TEST_F(MenuInputTest, ARightClickInTheConfirmBoxAnswersNoAnywhere) {
  gGameMode = GameModeMenu;
  OpenConfirmBox(ConfirmAction::Quit, 0);
  ASSERT_EQ(gGameMode, GameModeConfirm);
  HandleRightClick(5, 590);
  EXPECT_EQ(gGameMode, GameModeMenu);
  EXPECT_EQ(gConfirmAction, 0);
}

// Records from a damaged save or script: every handler of every menu mode keeps to its tables.
TEST_F(MenuInputTest, ExtremeRecordsKeepToTheTables) {
  // The limits provoke overflow, -1 a negative index, and 1, 2, 4 and 256 are flags the handlers
  // tell apart. With x at the largest int32, for example, the link cross needs x + 27, which
  // OnCross works out in 64 bits. There are no expectations: the test passes if every call returns
  // without a fault.
  for (int32_t v : {std::numeric_limits<int32_t>::min(), -1, 0, 1, 2, 4, 256, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(v);
    gMenuButtons.fill(MenuButton{v, v, v, v, v, v, v, v, v, 3, v, v});
    gRollAnimations.fill(RollAnimation{v, v, v, v, v, v, v, v, 1, v, v, v});
    gScreenObjects.fill(ScreenObject{v, v, v, v, v, v, v, v, v, v, v, v});
    for (int mode : {2, 4, 14, 15, 16, 17, 23, 30, 32, 40}) {
      for (auto [x, y] : {std::pair{0, 0}, std::pair{799, 599}, std::pair{400, 300}}) {
        gGameMode = mode;
        gClickWait = 1;
        gLayers[LayerObjects].alpha = 255;
        Move(x, y);
        HandleLeftClick(x, y);
        // The left click may have jumped, opened a box or used up the wait, so both are restored
        // to let the right click reach the same mode's handler.
        gGameMode = mode;
        gClickWait = 1;
        HandleRightClick(x, y);
      }
    }
  }
}

}  // namespace
