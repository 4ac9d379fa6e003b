/*
 * Drives the frame logic on a virtual clock: a test writes the global layer, movie, choice and
 * fade records as script commands would leave them, moves the clock, runs a tick and reads the
 * same globals back. Some tests run the whole tick through UpdateFrameLogic, others enter at
 * UpdateTimedEffects, TickChoiceTimers, FinishTextReveal or StepLayerFade. Since that state is
 * global, tests that run a table of cases set the fields they depend on again for every case.
 * Timed fades share one start stamp, so an effect has to be stamped before the clock moves. Many
 * expected levels come from elapsed milliseconds times speed divided by 10000, so speed 10000
 * means one level per millisecond.
 */
#include "engine/script/frame_logic.h"
#include "engine/core/adventure_objects.h"
#include "engine/state/chart_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/char_slots.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/movie_commands.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/random.h"

namespace {

using frame_fixture::PictureTone;
using namespace platform;

// Holds the start time that At() counts from, along with helpers that arm an effect so that its
// step leaves a visible trace in the globals.
class FrameLogicTest : public frame_fixture::FrameTest {
 public:
  // t0_ is read after the base set-up, so that At() counts from the moment the test body begins.
  void SetUp() override {
    FrameTest::SetUp();
    t0_ = TimeMs();
  }
  // Moves the virtual clock to `ms` after the test's start.
  void At(uint32_t ms) { h_->Advance(t0_ + ms - TimeMs()); }
  // A timed effect starting now, as the commands stamp it.
  void StampEffect() { gLayerEffectStart = TimeMs(); }
  // A looping frame animation that steps at every tick, so that the frame-animation step shows.
  static void ArmFrameAnimation() {
    // The old animations are cleared first, so that record 0 starts from its first frame and a
    // single step is enough to show.
    ClearFrameAnimations();
    gFrameAnimations[0].mode = FrameAnimLoop;
    gFrameAnimations[0].lastFrame = kFrameAnimationFrames - 1;
    gFrameAnimations[0].lastStep = int32_t(TimeMs());
  }
  // The comparison is with exactly 1, so this answers for one tick after ArmFrameAnimation; after
  // a second step the count would have moved on and the answer would be false.
  static bool FrameAnimationStepped() { return gFrameAnimations[0].current == 1; }
  // A texture movie and a window movie whose files cannot be played, run: each counts as ended.
  static void RunUnplayableTextureMovie() {
    // The capture swallows what the failed build prints to stderr, so that an expected failure
    // does not clutter the test's output.
    testing::internal::CaptureStderr();
    BuildTextureMovieGraph("snd\\none.mpg", 800, 600);
    testing::internal::GetCapturedStderr();
    RunTextureMovie();
  }
  static void RunUnplayableWindowMovie() {
    // The graph has to exist before the file is loaded into it, and the run comes last, so that
    // the next poll finds a movie that was started and has already ended.
    CreateWindowMovieGraph();
    testing::internal::CaptureStderr();
    LoadWindowMovie("snd\\none.mpg");
    testing::internal::GetCapturedStderr();
    RunWindowMovie();
  }
  // A script whose statements after the k-th branch marker log k.
  static void InstallBranches() {
    // The cursor is left at the start, so NextMark gives 0 as long as no branch was taken and k
    // once the k-th branch was.
    InstallBankTexts(ScriptBankSystem, {"%Mark(0);#%Mark(1);#%Mark(2);#%Mark(3);#%Mark(4);#%Mark(5);#%Mark(6);"});
    SelectScriptBank(ScriptBankSystem);
    JumpToScript(0);
  }
  // The Mark of the statement at the cursor.
  int NextMark() {
    // This runs the statement, so the cursor moves past it. A test that only wants to peek has to
    // jump back before the next tick. The result is -1 when the statement logged no mark.
    MarkLog log;
    RunScriptCommand();
    return log.marks.empty() ? -1 : log.marks[0];
  }
  // Sound line 1 holds a buffer that has played to its end, which the temp movie's poll releases.
  static void GiveLineAFinishedBuffer() {
    // A failing ASSERT returns from this helper alone, not from the calling test, and it compiles
    // here because the helper returns void.
    ASSERT_TRUE(OpenAudioDevice());
    gSoundLines[1] = {};
    gSoundLines[1].buffer = CreateSoundBuffer(64, 1);
  }
  uint32_t t0_ = 0;
};

// These are labels for what a complete tick leaves behind, not recorded calls: the first is
// derived from slot 0's flags and the second from the armed frame animation.
const std::vector<std::string> kFullTick = {"RestartSlot0PartTimer", "TickFrameAnimations"};

// ---- the order of the steps -------------------------------------------------------------------------

struct TickCase {
  // The name goes into the trace, so a failure inside the shared loop can be matched to its row.
  const char* name;
  std::function<void(FrameLogicTest&)> setup;
  // The visible steps expected from the tick; an empty list means that it stopped before both of
  // them.
  std::vector<std::string> want;
  bool result;
  std::function<void()> check;
};

// Each row sets up one reason for a tick to stop or go on. The shared part of the loop proves that
// the polls ran, the row's list tells how far the tick got, and its own check looks at the effect
// concerned.
TEST_F(FrameLogicTest, StepsRunInOrderAndStopWhereTheyMust) {
  const auto none = [] {};
  const TickCase kCases[] = {
      {"a plain tick runs every step", [](FrameLogicTest&) {}, kFullTick, true, none},
      {"the confirm box stops after the polls",
       [](FrameLogicTest& t) {
         // The caption plate is armed with a fade that would reach level 50 after these 50 ms. Its
         // level staying at 0 proves that the timed effects were not stepped behind the confirm
         // box.
         gGameMode = GameModeConfirm;
         gLayers[LayerTelop].flags = 2;
         gLayers[LayerTelop].image = 255;
         gLayers[LayerTelop].speed = 10000;
         t.StampEffect();
         t.h_->Advance(50);
       },
       {}, false, [] { EXPECT_EQ(gLayers[LayerTelop].alpha, 0); }},
      {"the free-parts fade runs alone",
       [](FrameLogicTest& t) {
         // Two fades are armed with the same stamp and speed. After 40 ms the free parts stand at
         // 40 while the plate is still at 0, so the tick ended right after the first.
         gActiveLayer = LayerIdFreeParts;
         gFreeParts.flags = LayerEffectFadeIn;
         gFreeParts.speed = 10000;
         gLayers[LayerTelop].flags = 2;
         gLayers[LayerTelop].image = 255;
         gLayers[LayerTelop].speed = 10000;
         t.StampEffect();
         t.h_->Advance(40);
       },
       {}, false,
       [] {
         EXPECT_EQ(gFreeParts.alpha, 40);
         EXPECT_EQ(gLayers[LayerTelop].alpha, 0);
       }},
      {"the step of the text reveal ends the tick",
       [](FrameLogicTest&) {
         // Unlike the fade in the next row, a running text reveal makes the tick return false, and
         // neither of the visible steps after it takes place.
         gActiveLayer = LayerText;
         gLayers[LayerText].flags = LayerEffectTextReveal;
         gLayers[LayerText].value2 = 1;
         gLayers[LayerText].value5 = 10;
       },
       {}, false, none},
      {"a running effect lets the tick go on",
       [](FrameLogicTest& t) {
         // At speed 1 the fade has hardly begun, so this shows an unfinished layer effect that
         // does not hold back the rest of the tick.
         gActiveLayer = LayerNamePlate;
         gLayers[LayerNamePlate].flags = LayerEffectFadeIn;
         gLayers[LayerNamePlate].speed = 1;
         t.StampEffect();
       },
       kFullTick, true, none},
      {"the temp movie polls its sound lines",
       [](FrameLogicTest&) {
         // Both the mode and the active mark are needed for the sound lines to be polled; the next
         // row leaves the mark at 0 and keeps its buffer.
         gGameMode = GameModeTempMovie;
         gTempMovie.active = 1;
         GiveLineAFinishedBuffer();
       },
       kFullTick, true, [] { EXPECT_FALSE(gSoundLines[1].buffer); }},  // the poll released it
      {"mode 40 without the temp movie",
       [](FrameLogicTest&) {
         gGameMode = GameModeTempMovie;
         GiveLineAFinishedBuffer();
       },
       kFullTick, true,
       [] {
         EXPECT_TRUE(gSoundLines[1].buffer);
         // The poll left this buffer alone, so the line is stopped here and does not carry over
         // into the following rows.
         StopSoundLine(1);
       }},
      {"the left button ends the skippable movie",
       [](FrameLogicTest& t) {
         // Rendering starts switched off, as a full-screen movie leaves it. The end of the movie
         // has to switch it on again, clear the flags, return to script mode and let the script
         // continue, all in one tick.
         gGameMode = GameModeMovieSkippable;
         gMovieFlags = 0x1000;
         gRenderEnabled = 0;
         t.h_->SetKey(kVkLButton, true);
       },
       kFullTick, true,
       [] {
         EXPECT_EQ(gGameMode, GameModeScript);
         EXPECT_EQ(gMovieFlags, 0);
         EXPECT_EQ(gScriptReady, 1);
         EXPECT_EQ(gRenderEnabled, 1);
       }},
      {"the skippable movie ends by itself",
       [](FrameLogicTest&) {
         // No key is down here, so the return to script mode can come only from the movie's own
         // end.
         gGameMode = GameModeMovieSkippable;
         RunUnplayableTextureMovie();
       },
       kFullTick, true, [] { EXPECT_EQ(gGameMode, GameModeScript); }},
      {"the skippable movie plays on", [](FrameLogicTest&) { gGameMode = GameModeMovieSkippable; }, kFullTick, true,
       [] { EXPECT_EQ(gGameMode, GameModeMovieSkippable); }},
      {"a movie polls the window movie's end",
       [](FrameLogicTest&) {
         // The mode stays an ordinary one: for a movie in the window the flags alone lead to the
         // poll, and its answer clears them.
         gMovieFlags = 1;
         RunUnplayableWindowMovie();
       },
       kFullTick, true, [] { EXPECT_EQ(gMovieFlags, 0); }},
  };
  AllocCharPartBuffers();
  for (const TickCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The row with the left button leaves it pressed. Without the release, the row where the
    // skippable movie plays on could end by that press.
    h_->SetKey(kVkLButton, false);
    ResetPlayState();
    gLayers.fill(LayerState{});
    // Slot 0 asks for its part timer's restart, so that the step shows by its result.
    gLayers[LayerCharEx0].flags = 0x10;
    gAuxLayers.fill(LayerState{});
    gActiveLayer = 0;
    gTempMovie = {};
    // The music stop, the key poll and the cursor poll of the hover show that the first steps ran.
    gBgmFadeState = 2;
    // These start at values the tick has to change. The checks after the tick apply to the rows
    // that return false too, so the polls must come before every early stop listed in the table.
    gKeyReleaseLatch = 0;
    gMouseX = gMouseY = 0;
    h_->SetCursor(11, 22);
    ArmFrameAnimation();
    // The row's set-up comes after the shared defaults so that it can override them, and directly
    // before the tick so that its time stamps are fresh.
    c.setup(*this);
    EXPECT_EQ(UpdateFrameLogic(), c.result);
    EXPECT_EQ(gBgmFadeState, 0);
    EXPECT_EQ(gKeyReleaseLatch, 1);
    EXPECT_EQ(gMouseX, 11);
    EXPECT_EQ(gMouseY, 22);
    std::vector<std::string> calls;
    // The restart comes before every other step listed.
    if (gLayers[LayerCharEx0].flags == LayerEffectShown) calls.insert(calls.begin(), "RestartSlot0PartTimer");
    // The frame-animation step shows by its animation, the other steps by their calls.
    std::vector<std::string> want = c.want;
    // The animation label is checked by its own trace and then taken out of the list, which leaves
    // the slot 0 label to compare with what was collected.
    const auto animations = std::find(want.begin(), want.end(), "TickFrameAnimations");
    EXPECT_EQ(FrameAnimationStepped(), animations != want.end());
    if (animations != want.end()) want.erase(animations);
    EXPECT_EQ(calls, want);
    c.check();
  }
}

// ---- auto mode ------------------------------------------------------------------------------------

// The auto click counts the waiting page down like a player's click.
TEST_F(FrameLogicTest, AutoModeClicksAWaitingPageAfterItsDelay) {
  gAutoMode = 1;
  gClickWait = 3;
  // The delay is inclusive: 1599 ms after this stamp the page still waits for 3 clicks, at 1600 ms
  // it waits for 2 and the stamp is back at 0.
  gAutoAdvanceFrom = int32_t(TimeMs());
  gAutoAdvanceDelay = 1600;
  At(1599);
  UpdateFrameLogic();
  EXPECT_EQ(gClickWait, 3);
  At(1600);
  UpdateFrameLogic();
  EXPECT_EQ(gClickWait, 2);
  EXPECT_EQ(gAutoAdvanceFrom, 0);
  // Disarmed, a page that still waits is clicked in the next tick.
  UpdateFrameLogic();
  EXPECT_EQ(gClickWait, 1);

  // The rows start from a state in which the click is due and change one condition, so a wrong
  // result points at that condition.
  struct Gate {
    const char* name;
    std::function<void()> setup;
    bool clicks;
  };
  const Gate kGates[] = {
      {"replayed text", [] { gGameMode = GameModeTextReplay; }, true},
      {"a menu", [] { gGameMode = GameModeMenu; }, false},
      {"mode 22", [] { gGameMode = GameModeTextAlt; }, false},
      {"no click awaited", [] { gClickWait = 0; }, false},
      {"auto mode off", [] { gAutoMode = 0; }, false},
      {"the delay not over", [] { gAutoAdvanceFrom = int32_t(TimeMs()); }, false},
      // A click at the window's left edge would miss the scaled picture.
      {"the scaled full screen", [] {
         gFullScreen = 1;
         gD3DScaled = 1;
         gD3DOffsetX = 160.0f;
       },
       true},
  };
  for (const Gate& g : kGates) {
    SCOPED_TRACE(g.name);
    ResetPlayState();
    // The full-screen row sets these two, so they are put back by hand for the rows that follow
    // it.
    gFullScreen = 0;
    gD3DScaled = 0;
    gAutoMode = 1;
    gClickWait = 2;
    gAutoAdvanceFrom = 0;
    g.setup();
    // The count is read after the set-up because one row sets it to 0; there the tick must leave 0
    // and not go down to -1.
    const int32_t waiting = gClickWait;
    UpdateFrameLogic();
    EXPECT_EQ(gClickWait, g.clicks ? waiting - 1 : waiting);
  }
}

// ---- movie waits, the parts effect ------------------------------------------------------------------

struct MovieCase {
  const char* name;
  // Bit 4 marks a wait that counts clicks at its deadline, bit 8 one that input can end as well,
  // and a plain 1 a movie that nothing waits for.
  int32_t flags;
  int32_t deadline;  // ms from now
  int key;           // 0 none
  int clickWait;
  int32_t wantFlags;
  int wantClickWait;
  int wantReady;
};

// A passed deadline acts as one click. A counted wait with 2 goes to 1 and keeps its flags, and
// only the step from 1 to 0 clears them and frees the script. Input on a skippable wait drops the
// whole count at once, from 3 to 0.
TEST_F(FrameLogicTest, MovieWaitsEndAtTheirDeadlineOrOnInput) {
  const MovieCase kCases[] = {
      {"a counted wait before its deadline", 4, 10, 0, 2, 4, 2, 0},
      {"a counted wait past its deadline counts down", 4, -1, 0, 2, 4, 1, 0},
      {"a counted wait ends at 0", 4, -1, 0, 1, 0, 0, 1},
      {"a skippable wait ends on Enter", 8, 1000, kVkReturn, 3, 0, 0, 1},
      {"a skippable wait ends on the left button", 8, 1000, kVkLButton, 3, 0, 0, 1},
      {"a skippable wait ends at its deadline", 8, -1, 0, 1, 0, 0, 1},
      {"a plain movie waits for nothing", 1, -1, kVkReturn, 1, 1, 1, 0},
  };
  for (const MovieCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A key still down from an earlier row would count as held rather than as a new press, and the
    // wait would not take it.
    for (int vk : {kVkReturn, kVkLButton}) h_->SetKey(vk, false);
    if (c.key) h_->SetKey(c.key, true);
    gEnterRepeatDelay = 100;  // Enter must not click here
    gMovieFlags = c.flags;
    // The sum is made in unsigned arithmetic, where the cast of -1 wraps around, so the deadline
    // becomes one millisecond before now.
    gLayers[LayerMovie].speed = int32_t(TimeMs() + uint32_t(c.deadline));
    gClickWait = c.clickWait;
    gScriptReady = 0;
    UpdateFrameLogic();
    EXPECT_EQ(gMovieFlags, c.wantFlags);
    EXPECT_EQ(gClickWait, c.wantClickWait);
    EXPECT_EQ(gScriptReady, c.wantReady);
  }
  // The last row left Enter down; it is released so that the window movie's end is the sole reason
  // for the flags to clear below.
  h_->SetKey(kVkReturn, false);
  // The window movie's end clears the flags through the poll's answer.
  gMovieFlags = 1;
  RunUnplayableWindowMovie();
  UpdateFrameLogic();
  EXPECT_EQ(gMovieFlags, 0);
}

// A press that was down before a movie's wait began (the one that ended the page) does not end it;
// once that key was up, the next press does, however short.
TEST_F(FrameLogicTest, MovieWaitsTakeOnlyAPressThatBeganAfterThem) {
  struct Case {
    const char* name;
    bool skippable;  // the full-screen movie of mode 53, else the small movie's wait (flags 8)
    int key;
  };
  const Case kCases[] = {
      {"the small movie's wait, the button", false, kVkLButton},
      {"the small movie's wait, Enter", false, kVkReturn},
      {"the full-screen movie, the button", true, kVkLButton},
  };
  // The two kinds of wait show in different places: the full-screen movie by the game mode, the
  // small one by its flags being exactly 9.
  const auto waiting = [](const Case& c) {
    return c.skippable ? gGameMode == GameModeMovieSkippable : gMovieFlags == (1 | 8);
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int vk : {kVkReturn, kVkLButton}) h_->SetKey(vk, false);
    gEnterRepeatDelay = 100;  // Enter must not click here
    gGameMode = GameModeText;
    gMovieFlags = 0;
    h_->SetKey(c.key, true);
    UpdateFrameLogic();  // the tick whose script step starts the movie
    // The wait begins with the key already down and already seen by a tick, which is the situation
    // of a press that has just ended a page.
    gMovieFlags = c.skippable ? 0x1000 : (1 | 8);
    if (c.skippable) gGameMode = GameModeMovieSkippable;
    // The deadline lies 10 seconds ahead while the case advances by five steps of 33 ms, 165 ms in
    // all, so time cannot be what ends the wait.
    gLayers[LayerMovie].speed = int32_t(TimeMs() + 10'000u);
    gClickWait = 0;
    gScriptReady = 0;
    for (int tick = 0; tick < 3; ++tick) {
      h_->Advance(33);
      UpdateFrameLogic();
    }
    EXPECT_TRUE(waiting(c)) << "the held press ended the wait";
    // Releasing the key must not end the wait either. The tick with the key up is needed, because
    // it is what makes the next press count as new.
    h_->SetKey(c.key, false);
    h_->Advance(33);
    UpdateFrameLogic();
    EXPECT_TRUE(waiting(c));
    h_->SetKey(c.key, true);
    h_->Advance(33);
    UpdateFrameLogic();
    EXPECT_FALSE(waiting(c)) << "the new press did not end the wait";
    EXPECT_EQ(gScriptReady, 1);
  }
  // The last press is undone and the mode and flags are put back, so nothing of the movie remains
  // when the test ends.
  for (int vk : {kVkReturn, kVkLButton}) h_->SetKey(vk, false);
  gGameMode = GameModeText;
  gMovieFlags = 0;
}

// The effect is over when the counted objects are all in state 1. Their pictures are then drawn
// into the background, their records are reset, and the script continues in scene-change mode.
TEST_F(FrameLogicTest, PartsEffectBakesTheObjectsWhenAllAreDone) {
  struct PartsCase {
    const char* name;
    // This goes into the objects layer's speed field, which this effect reads as its number of
    // objects. Negative values act like 0 and values beyond the table stop at its end, as the last
    // two rows check.
    int32_t count;
    int done;  // objects 0 .. done - 1 are in state 1
    bool baked;
  };
  const PartsCase kCases[] = {
      {"an object still moving", 3, 2, false},
      {"every counted object done", 3, 3, true},
      {"no objects counted", 0, 0, true},
      {"a count past the table stops at its 48 records", 99, 48, true},
      {"a negative count", -5, 0, true},
  };
  for (const PartsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetPlayState();
    gGameMode = GameModePartsEffect;
    gScreenObjects.fill(ScreenObject{});
    for (int i = 0; i < c.done; ++i) gScreenObjects[size_t(i)].state = 1;
    // This replaces the whole record, including the state written by the loop above, so the state
    // has to be given again here.
    gScreenObjects[0] = {10, 10, 8, 4, 0, 0, 0, 0, c.done > 0 ? 1 : 0, 0, 0, 0};
    // Full mask and a parts picture of 77 over a black background make a baked pixel stand out
    // clearly from one that was not touched.
    std::fill(gPartsImage.begin(), gPartsImage.end(), uint8_t(77));
    std::fill(gPartsMask.begin(), gPartsMask.end(), uint8_t(255));
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(0));
    gLayers[LayerObjects].flags = 1;
    gLayers[LayerObjects].speed = c.count;
    ArmFrameAnimation();
    UpdateFrameLogic();
    EXPECT_EQ(gGameMode, c.baked ? GameModeSceneChange : GameModePartsEffect);
    EXPECT_EQ(gScriptReady, c.baked ? 1 : 0);
    EXPECT_EQ(gLayers[LayerObjects].flags, c.baked ? 0 : 1);
    EXPECT_EQ(gScreenObjects[0].state, c.baked ? 0 : 1);
    // The frame's other steps wait for the next tick once the effect has ended.
    EXPECT_EQ(FrameAnimationStepped(), !c.baked);
    // Object 0 lies at (10, 10); the blends at 255 bring its picture nearly to full level.
    const size_t pixel = (size_t(600 - 1 - 11) * 800 + 11) * 3;
    // The index assumes rows stored from the bottom up with three bytes per pixel: row 11 from the
    // top is stored row 600 - 1 - 11 = 588, and column 11 in it lies just inside object 0.
    if (c.baked && c.done > 0)
      EXPECT_GT(gBackgroundImage[pixel], 70);
    else
      EXPECT_EQ(gBackgroundImage[pixel], 0);
  }
}

// ---- the timed choice -------------------------------------------------------------------------------

TEST_F(FrameLogicTest, TimedChoiceTakesTheBranchAfterTheLastBoxAtItsLimit) {
  // The wanted branch is the number of boxes plus one: mode 9 has 2 boxes and takes branch 3, mode
  // 35 has 4 boxes and takes branch 5.
  struct LimitCase {
    int mode;
    int wantMark;  // the branch after the last box
    int wantMode;
  };
  const LimitCase kCases[] = {{9, 3, 0}, {10, 4, 0}, {11, 5, 0}, {33, 3, 1}, {34, 4, 1}, {35, 5, 1}};
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.mode);
    InstallBranches();
    gGameMode = c.mode;
    gTimedChoice.flags = 1;
    gTimedChoice.start = int32_t(TimeMs());
    // The limit has to be exceeded, not just reached: at 3000 ms the timer is still in phase 1,
    // and at 3001 ms it enters phase 2.
    gTimedChoice.limit = 3000;
    // A leftover digit is planted here, so that the check for 0 proves that the expiry resets it.
    gTimedChoice.digit = 6;
    h_->Advance(3000);
    UpdateFrameLogic();
    EXPECT_EQ(gTimedChoice.flags, 1);
    h_->Advance(1);
    UpdateFrameLogic();
    EXPECT_EQ(gTimedChoice.flags, 2);
    EXPECT_EQ(gTimedChoice.digit, 0);
    EXPECT_EQ(gGameMode, c.wantMode);
    EXPECT_EQ(NextMark(), c.wantMark);
  }
}

// The limit of 100 ms is long over at 500 ms, yet the timer stays armed until a box choice mode is
// back. The next tick then takes the branch, so a choice cannot time out while the player does not
// see it.
TEST_F(FrameLogicTest, TimedChoiceWaitsWhileNoChoiceIsShownAndEndsItsDigitPhaseAt9) {
  InstallBranches();
  gGameMode = GameModeAnimating;  // the boxes still slide in
  gTimedChoice.flags = 1;
  gTimedChoice.start = int32_t(TimeMs());
  gTimedChoice.limit = 100;
  At(500);
  UpdateFrameLogic();
  gGameMode = GameModeSaveScreen;
  UpdateFrameLogic();
  EXPECT_EQ(gTimedChoice.flags, 1);
  gGameMode = GameModeChoice2;
  // Mark 0 proves that the two waiting ticks did not move the cursor. Reading the mark ran a
  // statement, hence the jump back before the tick that takes the branch.
  EXPECT_EQ(NextMark(), 0);
  JumpToScript(0);
  UpdateFrameLogic();
  EXPECT_EQ(gTimedChoice.flags, 2);
  EXPECT_EQ(NextMark(), 3);

  gScriptReady = 0;
  // The branch was taken by the tick at 500 ms. At 750 ms the digit reads 7 with the phase still
  // running; at 950 ms it has reached 9, which clears the flags and lets the script go on.
  At(750);
  UpdateFrameLogic();
  EXPECT_EQ(gTimedChoice.digit, 7);
  EXPECT_EQ(gTimedChoice.flags, 2);
  At(950);
  UpdateFrameLogic();
  EXPECT_EQ(gTimedChoice.digit, 9);
  EXPECT_EQ(gTimedChoice.flags, 0);
  EXPECT_EQ(gScriptReady, 1);
}

// ---- count-down -------------------------------------------------------------------------------------

TEST_F(FrameLogicTest, CountdownOfThreeStepsExpiresOnTheFortiethFrame) {
  // Object 4 is the record of the count-down; its kindValue1 holds the steps left and its state
  // tells running (1) from expired (16).
  ScreenObject& countdown = gScreenObjects[4];
  for (int mode : {9, 10, 33, 34}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    countdown = {};
    countdown.state = 1;
    countdown.kindValue1 = 3;
    countdown.extra = 10;
    // The value 0 is still a full step. After 39 frames the record is running with 0 steps left,
    // and the 40th frame takes it to -1 and marks it expired, so 3 steps last 4 times 10 frames.
    for (int frame = 1; frame < 40; ++frame) EXPECT_EQ(TickChoiceTimers(), 1);
    EXPECT_EQ(countdown.state, 1);
    EXPECT_EQ(countdown.kindValue1, 0);
    TickChoiceTimers();
    EXPECT_EQ(countdown.state, 16);
    EXPECT_EQ(countdown.kindValue1, -1);
  }
  // The four-box modes and the modes without boxes have no count-down. With extra at 1, a single
  // frame would be enough to show a step taken by mistake.
  for (int mode : {11, 35, 21, 0}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    countdown = {};
    countdown.state = 1;
    countdown.kindValue1 = 3;
    countdown.extra = 1;
    TickChoiceTimers();
    EXPECT_EQ(countdown.kindValue1, 3);
  }
}

// The test watches the remembered step rather than the sound itself. Going from 30 to 29 in a
// two-box choice updates it, while 28 in a four-box choice leaves it at 29.
TEST_F(FrameLogicTest, CountdownTickSoundFollowsTheStepsLeft) {
  gGameMode = GameModeChoice2;
  SetLastCountdownTick(30);
  gScreenObjects[4].state = 1;
  gScreenObjects[4].kindValue1 = 29;
  UpdateTimedEffects();
  EXPECT_EQ(gLastCountdownTick, 29);
  gGameMode = GameModeChoice4;  // no count-down in four-item choices
  gScreenObjects[4].kindValue1 = 28;
  UpdateTimedEffects();
  EXPECT_EQ(gLastCountdownTick, 29);
}

// For sliding boxes the branch is the number of boxes plus one; for boxes that stay in place the
// cursor must not have moved, which reads as mark 0.
struct ExpiryCase {
  int mode;
  bool slides;
  int wantMark;  // the timeout branch
};

// The expired mark, the backlog change, the sound and the follow-up states are common to both
// kinds of boxes. The branch and the change to the animating mode belong to sliding boxes alone.
TEST_F(FrameLogicTest, ExpiredCountdownTakesItsTimeoutBranch) {
  OpenSound();
  const ExpiryCase kCases[] = {{9, false, 0}, {10, false, 0}, {33, false, 0}, {9, true, 3},
                               {10, true, 4}, {33, true, 3},  {34, true, 4}};
  for (const ExpiryCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.slides ? " sliding" : ""));
    InstallBranches();
    ResetPlayState();
    gGameMode = c.mode;
    gScreenObjects.fill(ScreenObject{});
    gScreenObjects[4].state = 16;
    gScreenObjects[4].kindValue0 = 9;
    // The choice layer's alpha serves as the kind of the boxes here, not as an opacity: 2 makes
    // them slide out, 1 leaves them in place.
    gLayers[LayerChoice].alpha = c.slides ? 2 : 1;
    // A value that the expiry would not write: sliding boxes replace it with their number less
    // two, 0 in mode 9 and 1 in mode 10, while the others must leave the 7.
    gLayers[LayerChoice].image = 7;
    // The expiry takes the backlog back by one entry, from 1 to 0. It also brings the name of
    // record 65 back to record 1, 64 places lower, and clears record 65.
    gBacklogIndex = 1;
    gBacklog[65].name = 4;
    gBacklog[65].voice = 1;
    gBacklog[1].name = 0;
    // The slots are emptied first, so that a buffer found after the tick must come from the sound
    // played by this expiry.
    for (auto& slot : gSeSlotBuffers) slot.reset();
    UpdateTimedEffects();
    const int boxes = ChoiceBoxCount(c.mode);
    EXPECT_EQ(gScreenObjects[4].state, 2);
    EXPECT_EQ(gScreenObjects[4].extra, boxes + 1);
    EXPECT_EQ(gScreenObjects[5].state, 1);
    EXPECT_EQ(gBacklogIndex, 0);
    EXPECT_EQ(gBacklog[1].name, 4);
    EXPECT_EQ(gBacklog[65].name, 0);
    EXPECT_EQ(gBacklog[65].voice, 0);
    EXPECT_TRUE(std::any_of(gSeSlotBuffers.begin(), gSeSlotBuffers.end(), [](const auto& b) { return b != nullptr; }));
    if (c.slides) {
      EXPECT_EQ(gGameMode, GameModeAnimating);
      // The choice mode is kept aside while the boxes slide, because the animating mode takes its
      // place in gGameMode.
      EXPECT_EQ(gReturnMode, c.mode);
      EXPECT_EQ(gLayers[LayerChoice].image, boxes - 2);
      EXPECT_EQ(gScreenObjects[4].kindValue0, 0);
      EXPECT_EQ(NextMark(), c.wantMark);
    } else {
      EXPECT_EQ(gGameMode, c.mode);
      EXPECT_EQ(gLayers[LayerChoice].image, 7);
      EXPECT_EQ(NextMark(), 0);
    }
  }
  ExpectNoBox();
}

// Follows object 4 through its whole end: 16 while the expiry is held back by the open screen, 2
// once it has been handled, and 4 when the slide-out begins.
TEST_F(FrameLogicTest, ExpiryWaitsWhileAScreenIsOpenThenTheBoxesSlideOut) {
  OpenSound();
  InstallBranches();
  gScreenObjects[4].state = 16;
  gLayers[LayerChoice].alpha = 2;
  gGameMode = GameModeSaveScreen;
  UpdateTimedEffects();
  EXPECT_EQ(gScreenObjects[4].state, 16);
  EXPECT_EQ(gScreenObjects[5].state, 0);
  EXPECT_EQ(gGameMode, GameModeSaveScreen);
  gGameMode = GameModeChoice3;
  UpdateTimedEffects();
  EXPECT_EQ(gGameMode, GameModeAnimating);
  EXPECT_EQ(gScreenObjects[4].state, 2);

  // Thirty composed frames later the slide-out starts.
  gLayers[LayerWindowIcons].flags = LayerEffectShown;
  gLayers[LayerWindowIcons].image = 1;
  gLayers[LayerMenuHighlight].flags = 1;
  // The 29 frames run here must leave the state at 2; the one after the loop is the thirtieth and
  // starts the slide-out.
  for (int frame = 1; frame < 30; ++frame) TickChoiceTimers();
  EXPECT_EQ(gScreenObjects[4].state, 2);
  TickChoiceTimers();
  EXPECT_EQ(gScreenObjects[4].state, 4);
  const LayerState& choice = gLayers[LayerChoice];
  // From here on the slide is an ordinary layer effect: the choice layer becomes the active one,
  // its flags name the effect and its speed starts again from 0.
  EXPECT_EQ(choice.alpha, 5);
  EXPECT_EQ(choice.speed, 0);
  EXPECT_EQ(choice.flags, LayerEffectChoiceSlide);
  EXPECT_EQ(gActiveLayer, LayerChoice);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
  EXPECT_EQ(gScreenObjects[0].state, 4);
  EXPECT_EQ(gLayers[LayerWindowIcons].value2, 28);
  ExpectNoBox();
}

// ---- slideshow --------------------------------------------------------------------------------------

class SlideshowTest : public FrameLogicTest {
 public:
  // Without this switch the slideshow step is skipped altogether, as the test of the stopped
  // slideshow shows.
  void SetUp() override {
    FrameLogicTest::SetUp();
    gScreenLayerOn = 1;
  }
  // The picture that the last loader put into the incoming buffer (its blue tone).
  static uint8_t Incoming() {
    // The picture is read by a loader that works beside the test, so the buffer may be looked at
    // only after waiting for it.
    WaitForSlideshowLoader();
    return gCharImage0[0];
  }
  static LayerState& Show() { return gLayers[LayerSlideshow]; }
  // A slideshow of kind `kind` over pictures image .. image + n - 1 whose interval is over.
  void StartShow(int32_t kind, int32_t image, int32_t n, int32_t interval, int32_t speed) {
    // The record's fields carry slideshow meanings: image is the first picture, value0 their
    // number, value4 the interval and value5 the time of the last change.
    LayerState& show = Show();
    show.flags = kind;
    show.image = image;
    show.value0 = n;
    show.value4 = interval;
    // A change needs more than the interval to have passed, hence the extra millisecond: the very
    // next tick is due.
    show.value5 = int32_t(TimeMs() - uint32_t(interval) - 1);
    show.speed = speed;
    show.alpha = 255;
  }
  // Rule values: 200 in the left half of every row, 50 in the right half.
  static void SplitRule() {
    // The buffer holds three equal bytes per pixel. A falling threshold passes 200 well before it
    // passes 50, so the left and right halves can be told apart during a wipe.
    const size_t w = size_t(gFrameWidth);
    for (size_t p = 0; p < size_t(gFrameWidth) * size_t(gFrameHeight); ++p) {
      const uint8_t v = (p % w) < w / 2 ? 200 : 50;
      std::fill_n(gRuleMask.begin() + ptrdiff_t(3 * p), 3, v);
    }
  }
  static uint8_t LeftPixel(const PixelBuffer& b) { return b[0]; }
  // This is the last pixel of the first stored row, which lies in the right half and has rule
  // value 50.
  static uint8_t RightPixel(const PixelBuffer& b) { return b[3 * size_t(gFrameWidth - 1)]; }
};

// At each change the incoming picture becomes the background, the next one is loaded into the
// incoming buffer, and the level starts again from 0 with a new time stamp.
TEST_F(SlideshowTest, CrossFadeInOrderRisesThenTakesTheNextPicture) {
  WriteScreenPictures(5);
  StartShow(2, 1, 3, 1000, 2800);
  std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(99));
  UpdateTimedEffects();
  EXPECT_EQ(Incoming(), PictureTone(1));
  EXPECT_EQ(LeftPixel(gBackgroundImage), 99);  // what was coming in is now the background
  EXPECT_EQ(Show().value2, 1);
  EXPECT_EQ(Show().alpha, 0);
  EXPECT_EQ(Show().value5, int32_t(TimeMs()));

  h_->Advance(500);
  UpdateTimedEffects();
  // 500 ms at speed 2800 give 500 x 2800 / 10000 = 140. At 1000 ms the same sum gives 280, which
  // is held at 255.
  EXPECT_EQ(Show().alpha, 140);
  h_->Advance(500);  // exactly the interval: not past it yet
  UpdateTimedEffects();
  EXPECT_EQ(Show().alpha, 255);
  std::vector<int> loaded;
  for (int i = 0; i < 3; ++i) {
    // One millisecond past the interval brings a change on every round. After the third picture
    // the order wraps, so the tones of pictures 2, 3 and 1 follow.
    h_->Advance(1001);
    UpdateTimedEffects();
    loaded.push_back(Incoming());
  }
  EXPECT_EQ(loaded, (std::vector<int>{PictureTone(2), PictureTone(3), PictureTone(1)}));
  ExpectNoBox();
}

// The level is fed to a blender that takes 0 to 255, so even a negative speed must not push it
// below 0.
TEST_F(SlideshowTest, CrossFadeLevelStaysWithinTheBlendersRange) {
  WriteScreenPictures(2);
  StartShow(2, 0, 2, 1000, 2800);
  UpdateTimedEffects();
  Show().speed = -1;  // speed code 0
  h_->Advance(600);
  UpdateTimedEffects();
  EXPECT_EQ(Show().alpha, 0);
}

TEST_F(SlideshowTest, RandomCrossFadeNeverShowsTheSamePictureTwice) {
  WriteScreenPictures(4);
  // The fixed seed makes the 30 draws repeatable, so a failure can be reproduced.
  SeedRandom(7);
  StartShow(0x20, 1, 3, 100, 6200);
  int shown = -1;
  for (int i = 0; i < 30; ++i) {
    h_->Advance(101);
    UpdateTimedEffects();
    // In the random kinds value2 is the index of the picture just loaded, counted from the first
    // picture of the show. In the ordered kinds it already points to the next one.
    const int index = Show().value2;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 3);
    EXPECT_NE(index, shown);
    EXPECT_EQ(Incoming(), PictureTone(1 + index));
    shown = index;
  }
}

// The threshold starts at 255 and falls by the speed at every tick, whatever the clock says. At
// 155 the left half (200) is copied, at 55 the right half (50) is still left out, and at -45 the
// rest follows and the wipe ends.
TEST_F(SlideshowTest, HardWipeCopiesThroughTheRuleThenTakesTheNextPicture) {
  WriteScreenPictures(3);
  SplitRule();
  StartShow(4, 0, 3, 1000, 100);
  std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(99));
  UpdateTimedEffects();
  EXPECT_EQ(Show().alpha, 155);
  EXPECT_EQ(LeftPixel(gBackgroundImage), 99);
  EXPECT_EQ(RightPixel(gBackgroundImage), 0);
  UpdateTimedEffects();
  EXPECT_EQ(RightPixel(gBackgroundImage), 0);
  UpdateTimedEffects();  // below 0: the whole picture, then the next one
  EXPECT_EQ(RightPixel(gBackgroundImage), 99);
  EXPECT_EQ(Incoming(), PictureTone(0));
  EXPECT_EQ(Show().value2, 1);
  EXPECT_EQ(Show().alpha, 255);
  // The next wipe waits for the interval.
  UpdateTimedEffects();
  EXPECT_EQ(Show().alpha, 255);
  ExpectNoBox();
}

TEST_F(SlideshowTest, SoftWipeRaisesTheMaskUntilItsEnd) {
  WriteScreenPictures(3);
  SplitRule();
  // Bit 0x10 selects the soft kind, which does not copy pixels one by one but raises a mask and
  // takes over the whole picture at the end.
  StartShow(4 | 0x10, 0, 3, 1000, 100);
  std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(99));
  UpdateTimedEffects();
  // A pixel's mask rises by the speed in each tick in which the threshold is below its rule value.
  // The left half goes 100, 200, 255; the right half starts two ticks later and is at 100 when the
  // left is full.
  EXPECT_EQ(LeftPixel(gCharMask0), 100);
  EXPECT_EQ(RightPixel(gCharMask0), 0);
  UpdateTimedEffects();
  UpdateTimedEffects();  // -45: every pixel rises
  EXPECT_EQ(LeftPixel(gCharMask0), 255);
  EXPECT_EQ(RightPixel(gCharMask0), 100);
  UpdateTimedEffects();  // -145
  EXPECT_EQ(LeftPixel(gBackgroundImage), 0);
  UpdateTimedEffects();  // -245, at or below 100 x (-255 / 100) = -200: the end
  EXPECT_EQ(LeftPixel(gBackgroundImage), 99);
  EXPECT_EQ(RightPixel(gCharMask0), 0);
  EXPECT_EQ(Incoming(), PictureTone(0));
  EXPECT_EQ(Show().alpha, 255);
}

// With a step of 0 the threshold would not fall and the wipe would not end, and the soft kind's
// end value, which divides by the speed, would divide by zero.
TEST_F(SlideshowTest, WipeStepOfZeroCountsAsOne) {
  WriteScreenPictures(2);
  for (int32_t kind : {4, 4 | 0x10}) {
    SCOPED_TRACE(kind);
    StartShow(kind, 0, 2, 1000, 0);
    UpdateTimedEffects();
    EXPECT_EQ(Show().alpha, 254);
  }
}

TEST_F(SlideshowTest, WipesOfTheSmallLayoutStayWithinItsPictures) {
  // The screen is allocated first because the rule helper works with the current frame size.
  AllocScreen(640, 480);
  WriteScreenPictures(2, 640, 480);
  SplitRule();
  for (int32_t kind : {4, 4 | 0x10}) {
    SCOPED_TRACE(kind);
    std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(99));
    // With interval 0 and speed 1000 the threshold falls from 255 to -745 at once, which is beyond
    // the end of both kinds, so a single tick completes the wipe.
    StartShow(kind, 0, 2, 0, 1000);
    UpdateTimedEffects();
    // The result is not needed, but the wait is: the next round fills the same buffer, and a
    // loader still at work would write into it.
    Incoming();
    EXPECT_EQ(gBackgroundImage[640 * 480 * 3 - 1], 99);
    EXPECT_EQ(gBackgroundImage.size(), ScreenImageBytes(640, 480));
  }
}

TEST_F(SlideshowTest, UnlockedWipeInOrderSkipsLockedPictures) {
  WriteScreenPictures(6);
  // Picture index i is unlocked by the flag at value3 + i on page value1. With offset 10 the flags
  // 11 and 13 stand for the indexes 1 and 3, which are pictures 2 and 4 as the show starts at
  // picture 1.
  gOmakeFlags[1][11] = 1;
  gOmakeFlags[1][13] = 1;
  StartShow(0x100, 1, 4, 0, 1000);
  Show().value1 = 1;
  Show().value3 = 10;
  std::vector<int> loaded;
  for (int i = 0; i < 3; ++i) {
    // Even an interval of 0 has to be exceeded, so the clock moves by 1 ms before each change.
    h_->Advance(1);
    UpdateTimedEffects();
    loaded.push_back(Incoming());
  }
  EXPECT_EQ(loaded, (std::vector<int>{PictureTone(2), PictureTone(4), PictureTone(2)}));
  EXPECT_EQ(Show().value2, 2);

  // Nothing unlocked: the picture stays for another interval, and the scan ends.
  gOmakeFlags[1].fill(0);
  std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(99));
  h_->Advance(1);
  UpdateTimedEffects();
  EXPECT_EQ(Incoming(), 99);
  EXPECT_EQ(Show().alpha, 255);
  EXPECT_EQ(Show().value5, int32_t(TimeMs()));
  // An unlock page beyond the three is never read.
  Show().value1 = 7;
  h_->Advance(1);
  UpdateTimedEffects();
  EXPECT_EQ(Incoming(), 99);
}

TEST_F(SlideshowTest, RandomUnlockedWipePicksOnlyUnlockedPictures) {
  WriteScreenPictures(6);
  SeedRandom(3);
  gOmakeFlags[0][1] = 1;
  gOmakeFlags[0][3] = 1;
  StartShow(0x200, 1, 4, 0, 1000);
  std::set<int> picks;
  for (int i = 0; i < 20; ++i) {
    h_->Advance(1);
    UpdateTimedEffects();
    picks.insert(Show().value2);
    EXPECT_EQ(Incoming(), PictureTone(1 + Show().value2));
  }
  // Twenty draws must have hit both unlocked indexes and neither of the locked ones.
  EXPECT_EQ(picks, (std::set<int>{1, 3}));
  gOmakeFlags[0].fill(0);
  // With nothing left to pick, the draw has to end without a result and leave the shown index as
  // it was.
  const int before = Show().value2;
  h_->Advance(1);
  UpdateTimedEffects();
  EXPECT_EQ(Show().value2, before);
}

// With the pictures' unlock flags further into the page, a change still never shows the picture shown.
TEST_F(SlideshowTest, RandomUnlockedWipeNeverRepeatsWithAnUnlockOffset) {
  WriteScreenPictures(6);
  SeedRandom(5);
  // The flag positions 11 and 13 differ from the picture indexes 1 and 3. A repeat check that
  // compared a position with the shown index would not notice a repeat, which the offset brings to
  // light.
  gOmakeFlags[1][11] = 1;
  gOmakeFlags[1][13] = 1;
  StartShow(0x200, 1, 4, 0, 1000);
  Show().value1 = 1;
  Show().value3 = 10;
  std::vector<int> picks;
  for (int i = 0; i < 20; ++i) {
    h_->Advance(1);
    UpdateTimedEffects();
    picks.push_back(Show().value2);
    EXPECT_EQ(Incoming(), PictureTone(1 + Show().value2));
  }
  // With two pictures unlocked, not repeating means strictly alternating between indexes 1 and 3;
  // the first pick has no predecessor to compare with.
  for (size_t i = 1; i < picks.size(); ++i) {
    EXPECT_TRUE(picks[i] == 1 || picks[i] == 3) << picks[i];
    EXPECT_NE(picks[i], picks[i - 1]) << "change " << i;
  }
}

TEST_F(SlideshowTest, AStoppedSlideshowLeavesTheOtherTimedEffectsRunning) {
  gScreenLayerOn = 0;
  StartShow(2, 0, 3, 0, 2800);
  // 33 is a level that the fade would not leave standing, since the interval is over and a change
  // would set it to 0. The plate beside it still rises to 10 after 10 ms.
  Show().alpha = 33;
  gLayers[LayerTelop].flags = 2;
  gLayers[LayerTelop].image = 255;
  gLayers[LayerTelop].speed = 10000;
  StampEffect();
  h_->Advance(10);
  UpdateTimedEffects();
  EXPECT_EQ(Show().alpha, 33);
  EXPECT_EQ(gLayers[LayerTelop].alpha, 10);
}

// ---- captions -------------------------------------------------------------------------------------

struct CaptionStep {
  uint32_t at;  // ms after the effect's start
  std::function<void()> check;
};

// A case sets up one effect and then looks at it at several moments, with one tick run at each of
// them.
struct CaptionCase {
  const char* name;
  std::function<void()> setup;
  std::vector<CaptionStep> steps;
};

// The common end of effects that take the text away: the plate stays on the screen, the text
// record is cleared and the script may go on.
void ExpectCaptionFinished() {
  EXPECT_EQ(gLayers[LayerTelop].flags, 1);
  EXPECT_EQ(gLayers[LayerText].flags, 0);
  EXPECT_EQ(gScriptReady, 1);
}

// The plate and the text record run an effect together: the flag is set in both, the plate often
// carries the speed, and the text record carries the progress.
TEST_F(FrameLogicTest, CaptionEffectsStepByTime) {
  LayerState& telop = gLayers[LayerTelop];
  LayerState& text = gLayers[LayerText];
  const CaptionCase kCases[] = {
      {"plate fade-in up to its level",
       [&] {
         telop.flags = 2;
         // For the plate, image is the level to rise to. After 201 ms the fade would be at 201, so
         // it is held at 200 and ends.
         telop.image = 200;
         telop.speed = 10000;
         gActiveLayer = LayerTelop;
       },
       {{150, [&] { EXPECT_EQ(telop.alpha, 150); }},
        {201,
         [&] {
           EXPECT_EQ(telop.alpha, 200);
           EXPECT_EQ(telop.flags, 1);
           EXPECT_EQ(gActiveLayer, 0);
           EXPECT_EQ(gScriptReady, 1);
         }}}},
      {"plate fade-out",
       [&] {
         telop.flags = 4;
         telop.speed = 10000;
       },
       {{100, [&] { EXPECT_EQ(telop.alpha, 155); }},
        {256,
         [&] {
           EXPECT_EQ(telop.alpha, 0);
           EXPECT_EQ(telop.flags, 0);
           EXPECT_EQ(gScriptReady, 1);
         }}}},
      {"text fade-out",
       [&] {
         telop.flags = text.flags = 0x10;
         telop.speed = 10000;
       },
       {{55, [&] { EXPECT_EQ(text.alpha, 200); }},
        {256,
         [&] {
           EXPECT_EQ(text.alpha, 0);
           ExpectCaptionFinished();
         }}}},
      {"typewriter",
       [&] {
         telop.flags = text.flags = 0x20;
         // The pace counts in units of 10 ms, so 3 means 30 ms per glyph: 95 ms make 3 glyphs and
         // 300 ms make 10. The effect ends when the count goes past value5, at 330 ms.
         text.value2 = 3;
         text.value4 = int32_t(TimeMs());
         text.value5 = 10;
         text.alpha = 255;
       },
       {{95, [&] { EXPECT_EQ(text.speed, 3); }},
        {300, [&] { EXPECT_EQ(text.speed, 10); }},
        {330,
         [&] {
           EXPECT_EQ(text.alpha, 0);
           ExpectCaptionFinished();
         }}}},
      {"typewriter of no pace does not divide by zero",
       [&] {
         // The pace is left at 0, which counts as 1: 50 ms at 10 ms per glyph make 5.
         telop.flags = text.flags = 0x20;
         text.value4 = int32_t(TimeMs());
         text.value5 = 10;
       },
       {{50, [&] { EXPECT_EQ(text.speed, 5); }}}},
      {"typewriter with hold",
       [&] {
         telop.flags = text.flags = 0x80;
         // Here the plate's speed is the length of the hold in glyph steps. With 10 glyphs and a
         // hold of 6 the count runs up to 16 at 160 ms, and the step after that ends the effect.
         telop.speed = 6;
         text.value2 = 1;
         text.value4 = int32_t(TimeMs());
         text.value5 = 10;
         gActiveLayer = LayerText;
       },
       {{160, [&] { EXPECT_EQ(text.speed, 16); }},
        {170,
         [&] {
           EXPECT_EQ(text.speed, 0);
           EXPECT_EQ(gActiveLayer, 0);
           ExpectCaptionFinished();
         }}}},
      {"glyph fade-out",
       [&] {
         // This effect moves by ticks and not by time, so its steps are all at 0 ms. The current
         // glyph falls through 155 and 55, and the third tick goes below 0 and moves on to the
         // next glyph at 255. Two glyphs take six ticks.
         telop.flags = text.flags = 0x100;
         telop.speed = 100;
         text.value4 = 255;
         text.value5 = 2;
       },
       {{0, [&] { EXPECT_EQ(text.value4, 155); }},
        {0, [&] { EXPECT_EQ(text.value4, 55); }},
        {0,
         [&] {
           EXPECT_EQ(text.speed, 1);
           EXPECT_EQ(text.value4, 255);
         }},
        {0, [] {}},
        {0, [] {}},
        {0,
         [&] {
           EXPECT_EQ(text.speed, 0);
           ExpectCaptionFinished();
         }}}},
      {"glyph fade-in",
       [&] {
         // The mirror image of the glyph fade-out: 100, 200, then past 255 and on to the next
         // glyph from 0. At the end the text stays shown with its count at 2, where the fade-out
         // clears it.
         telop.flags = text.flags = 0x200;
         telop.speed = 100;
         text.value5 = 2;
       },
       {{0, [&] { EXPECT_EQ(text.value4, 100); }},
        {0, [&] { EXPECT_EQ(text.value4, 200); }},
        {0,
         [&] {
           EXPECT_EQ(text.speed, 1);
           EXPECT_EQ(text.value4, 0);
         }},
        {0, [] {}},
        {0, [] {}},
        {0,
         [&] {
           EXPECT_EQ(text.speed, 2);
           EXPECT_EQ(text.flags, 1);
           EXPECT_EQ(telop.flags, 1);
           EXPECT_EQ(gScriptReady, 1);
         }}}},
  };
  for (const CaptionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    telop = {};
    text = {};
    gActiveLayer = 0;
    gScriptReady = 0;
    c.setup();
    StampEffect();
    const uint32_t start = TimeMs();
    for (const CaptionStep& step : c.steps) {
      // The times are counted from the start and not from the step before, so they must not
      // decrease within a case; the unsigned difference would wrap around to a huge advance.
      h_->Advance(start + step.at - TimeMs());
      UpdateTimedEffects();
      step.check();
    }
  }
}

// ---- chart and character fades ------------------------------------------------------------------------

TEST_F(FrameLogicTest, ChartOpeningFadeEndsInTheChartsModeAndWaitsATick) {
  for (int kindFlag : {0, 1}) {
    SCOPED_TRACE(kindFlag);
    gGameMode = GameModeChart;
    gActiveLayer = LayerChartFade;
    gFadeKind = 4;
    gFadeSpeed = 10000;
    gLayers[LayerFade].image = 3;
    // This field decides where the fade ends: 0 leads to the chart's main mode, 1 to its selection
    // mode.
    gLayers[LayerFade].value5 = kindFlag;
    // A character change fade that must wait for the next tick.
    gLayers[LayerCharExChange].flags = 2;
    gLayers[LayerCharExChange].speed = 10000;
    gLayers[LayerCharExEffect].image = LayerCharExParts0;
    StampEffect();
    h_->Advance(100);
    UpdateTimedEffects();
    EXPECT_EQ(gFadeAlpha, 155);
    h_->Advance(156);
    // The level is set to a value that the change fade would overwrite. Finding -1 after the tick
    // proves that the tick ended with the chart fade and did not reach the characters.
    gLayers[LayerCharExChange].alpha = -1;
    UpdateTimedEffects();
    EXPECT_EQ(gFadeAlpha, 0);
    EXPECT_EQ(gFadeKind, 0);
    EXPECT_EQ(gLayers[LayerFade].image, 0);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gGameMode, kindFlag ? GameModeChartSelect : GameModeChartMain);
    EXPECT_EQ(gLayers[LayerCharExChange].alpha, -1);
  }
}

// Follows the whole round trip: kind 2 fades up and turns into kind 4 at full level, kind 4 fades
// down into the chart, and kind 32 fades up for the way back to the mode that was kept.
TEST_F(FrameLogicTest, ChartFadesOfTheMessageWindowsChartButton) {
  WriteScreenPictures(3);
  WriteSprites(3);
  gGameMode = GameModeChartTransition;
  gFadeSpeed = 10000;
  // The button's image value is the number of the script entry to run, which matches the entry 7
  // written on the next line.
  gLayers[LayerChartButton].image = 7;
  WriteScreenScripts("@entry 7\n%SetExitLink(42);\n");
  gFadeKind = 2;
  StampEffect();
  h_->Advance(100);
  UpdateTimedEffects();
  EXPECT_EQ(gFadeAlpha, 100);
  h_->Advance(156);
  UpdateTimedEffects();
  EXPECT_EQ(gFadeAlpha, 255);
  EXPECT_EQ(gFadeKind, 4);
  // The chart button's entry is built at the peak of the fade.
  EXPECT_EQ(gChartExitLink, 42);
  EXPECT_EQ(gGameMode, GameModeChartTransition);

  // Stamped anew so that the falling half counts from 0: after 55 ms the level is 255 - 55 = 200.
  StampEffect();
  h_->Advance(55);
  UpdateTimedEffects();
  EXPECT_EQ(gFadeAlpha, 200);
  h_->Advance(201);
  UpdateTimedEffects();
  EXPECT_EQ(gFadeKind, 0);
  EXPECT_EQ(gGameMode, GameModeChartBrowse);

  // The way back: at its end the scene behind the chart is loaded again.
  gGameMode = GameModeChartTransition;
  gOverlayReturnMode = GameModeChoice2;
  // On the way back the level rises to its peak and is then set straight to 0, because the scene
  // is loaded again in that same tick and nothing is left to fade down.
  gFadeKind = 32;
  gCurrentBackground = 2;
  gLayers[LayerChar0].image = 1;
  gLayers[LayerChar1].image = 2;
  StampEffect();
  h_->Advance(30);
  UpdateTimedEffects();
  EXPECT_EQ(gFadeAlpha, 30);
  h_->Advance(226);
  UpdateTimedEffects();
  EXPECT_EQ(gFadeAlpha, 0);
  EXPECT_EQ(gFadeKind, 0);
  EXPECT_EQ(gGameMode, GameModeChoice2);
  EXPECT_EQ(gBackgroundImage[0], PictureTone(2));
  EXPECT_EQ(gCharImage0[0], PictureTone(1));
  EXPECT_EQ(gCharImage1[0], PictureTone(2));
  EXPECT_EQ(gCharMask0[0], 255);
  ExpectNoBox();
}

// Six consecutive numbers make a field that was skipped or swapped during a copy show up in the
// checks.
void SetValues(LayerState& layer, int32_t first) {
  layer.value0 = first;
  layer.value1 = first + 1;
  layer.value2 = first + 2;
  layer.value3 = first + 3;
  layer.value4 = first + 4;
  layer.value5 = first + 5;
}

// The new look is prepared in the staging slot and in the two effect records. It fades in over the
// old one, and at the end the pictures and values are copied to the real slot and the effect
// records are cleared.
TEST_F(FrameLogicTest, ExtendedCharacterChangeFadesOverAndCommits) {
  AllocCharPartBuffers();
  // The buffers are numbered by slot times four plus kind, so this marks the first 64 bytes of the
  // staging slot's four pictures.
  for (int kind = 0; kind < 4; ++kind) std::fill_n(gCharPartBuffers[size_t(kStagingCharSlot * 4 + kind)].begin(), 64, 77);
  LayerState& change = gLayers[LayerCharExChange];
  LayerState& effect = gLayers[LayerCharExEffect];
  change.flags = 2;
  change.speed = 10000;
  SetValues(change, 1);
  effect.flags = 0x10;
  // The parts record named here selects the slot to change, slot 1 in this case.
  effect.image = LayerCharExParts1;
  SetValues(effect, 11);
  StampEffect();
  h_->Advance(100);
  UpdateTimedEffects();
  EXPECT_EQ(change.alpha, 100);
  h_->Advance(100);
  UpdateTimedEffects();
  EXPECT_EQ(change.alpha, 200);
  // The old picture starts to fade 128 ms into the change, so it is at 255 - (200 - 128) = 183 now
  // and at 83 after 300 ms. It drops below 0 at 385 ms, which is when the change is committed.
  EXPECT_EQ(gLayers[LayerCharEx1].alpha, 183);
  h_->Advance(100);
  UpdateTimedEffects();
  EXPECT_EQ(change.alpha, 255);
  EXPECT_EQ(gLayers[LayerCharEx1].alpha, 83);
  h_->Advance(85);
  UpdateTimedEffects();
  // The staged pictures were copied into slot 1 alone.
  for (int kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(gCharPartBuffers[size_t(4 + kind)][63], 77);
    EXPECT_EQ(gCharPartBuffers[size_t(kind)][63], 0);
    EXPECT_EQ(gCharPartBuffers[size_t(8 + kind)][63], 0);
  }
  const LayerState& slot = gLayers[LayerCharEx1];
  const LayerState& parts = gLayers[LayerCharExParts1];
  EXPECT_EQ(slot.flags, 1);
  EXPECT_EQ(slot.alpha, 255);
  EXPECT_EQ(parts.flags, 1);
  EXPECT_EQ(change.flags, 0);
  EXPECT_EQ(effect.flags, 0);
  EXPECT_EQ(slot.value0, 1);
  EXPECT_EQ(slot.value5, 6);
  EXPECT_EQ(parts.value0, 11);
  EXPECT_EQ(parts.value5, 16);
  EXPECT_EQ(gScriptReady, 1);
}

TEST_F(FrameLogicTest, ExtendedCharacterPartsChange) {
  // The blink timer gets values other than 0 and an index outside 0 to 63, so that the restart at
  // the end of the change can be seen in every field.
  gBlinkState[2] = 1;
  gBlinkFrame[2] = 3;
  gBlinkTick[2] = 2;
  gBlinkWait[2] = 5;
  gBlinkIndex[2] = 99;
  LayerState& effect = gLayers[LayerCharExEffect];
  // With the change bit on this record alone, only the parts are replaced. They need a single rise
  // to 255, so 256 ms complete it without the late fade of the full change.
  effect.flags = 2 | 0x10;
  effect.speed = 10000;
  effect.image = LayerCharExParts2;
  SetValues(effect, 21);
  StampEffect();
  h_->Advance(100);
  UpdateTimedEffects();
  EXPECT_EQ(effect.alpha, 100);
  h_->Advance(156);
  UpdateTimedEffects();
  const LayerState& parts = gLayers[LayerCharExParts2];
  EXPECT_EQ(parts.value0, 21);
  EXPECT_EQ(parts.value5, 26);
  EXPECT_EQ(parts.flags, 1);
  EXPECT_EQ(effect.flags, 0);
  EXPECT_EQ(effect.alpha, 0);
  EXPECT_EQ(gScriptReady, 1);
  // The slot's blink timer restarted.
  EXPECT_EQ(gBlinkState[2] + gBlinkFrame[2] + gBlinkTick[2] + gBlinkWait[2], 0);
  EXPECT_GE(gBlinkIndex[2], 0);
  EXPECT_LT(gBlinkIndex[2], 64);
}

// A target that names none of the slots' parts records must not be used as an index. The fade
// still has to end and free the script, or the script would wait forever.
TEST_F(FrameLogicTest, CharacterFadeWithATargetOutsideTheSlotsEndsWithoutWrites) {
  for (int32_t target : {0, 12, 46, 100, -3}) {
    for (int32_t which : {LayerCharExChange, LayerCharExEffect}) {
      SCOPED_TRACE(::testing::Message() << "target " << target << " layer " << which);
      gLayers.fill(LayerState{});
      gScriptReady = 0;
      gLayers[size_t(which)].flags = 2;
      gLayers[size_t(which)].speed = 10000;
      gLayers[LayerCharExEffect].image = target;
      StampEffect();
      // One second is beyond the end of both kinds of change, so this tick reaches the point where
      // the result would be copied.
      h_->Advance(1000);
      UpdateTimedEffects();
      EXPECT_EQ(gLayers[LayerCharExChange].flags, 0);
      EXPECT_EQ(gLayers[LayerCharExEffect].flags, 0);
      EXPECT_EQ(gScriptReady, 1);
      // The records below the change layer were all cleared, so a flag set in one of them would be
      // a write through the bad target.
      for (size_t i = 0; i < LayerCharExChange; ++i) EXPECT_EQ(gLayers[i].flags, 0) << i;
    }
  }
}

// ---- the click finish and the simple fades --------------------------------------------------------------

struct FinishCase {
  const char* name;
  std::function<void()> setup;
  std::function<void()> check;
};

// Each case starts in the middle of an effect and expects the state that the effect would have
// reached by itself. The call returns true even when nothing was running.
TEST_F(FrameLogicTest, FinishTextRevealEndsTheRunningTextEffect) {
  LayerState& text = gLayers[LayerText];
  LayerState& telop = gLayers[LayerTelop];
  const FinishCase kCases[] = {
      {"the message reveal",
       [&] {
         text.flags = LayerEffectTextReveal;
         text.value5 = 20;
         // The slower pace of 6 is part of what the finish resets: it goes back to 1, while the
         // count jumps to its end value of 20.
         text.value2 = 6;
         gActiveLayer = LayerText;
       },
       [&] {
         EXPECT_EQ(text.value2, 1);
         EXPECT_EQ(text.speed, 20);
         EXPECT_EQ(text.flags, 1);
         EXPECT_EQ(gActiveLayer, 0);
         EXPECT_EQ(gScriptReady, 1);
       }},
      {"the message reveal leaves an effect that took over",
       [&] {
         text.flags = LayerEffectTextReveal;
         text.value5 = 20;
         // Another layer has become the active one while the text was still appearing. The finish
         // may complete its own record but must not clear the active layer or touch that layer's
         // fade.
         gActiveLayer = LayerFade;
         gLayers[LayerFade].flags = LayerEffectFadeIn;
       },
       [&] {
         EXPECT_EQ(text.flags, 1);
         EXPECT_EQ(gActiveLayer, LayerFade);
         EXPECT_EQ(gLayers[LayerFade].flags, LayerEffectFadeIn);
         EXPECT_EQ(gLayers[LayerFade].speed, 0);
       }},
      {"the message reveal with no active layer keeps record 0 clear",
       [&] {
         // No layer is active, so gActiveLayer is 0. Using it as an index would hit record 0,
         // which has to stay as it was.
         text.flags = LayerEffectTextReveal;
         text.value5 = 20;
       },
       [&] {
         EXPECT_EQ(gLayers[0].flags, 0);
         EXPECT_EQ(gLayers[0].speed, 0);
         EXPECT_EQ(text.speed, 20);
       }},
      {"the glyph fade-in",
       [&] {
         // A fade-in is finished by showing the text in full, so the count goes to 9 and both
         // records stay shown, unlike the erasing effects in the rows below.
         text.flags = telop.flags = 0x200;
         text.value5 = 9;
       },
       [&] {
         EXPECT_EQ(text.speed, 9);
         EXPECT_EQ(text.flags, 1);
         EXPECT_EQ(telop.flags, 1);
         EXPECT_EQ(gScriptReady, 1);
       }},
      {"the typewriter erase",
       [&] {
         text.flags = telop.flags = 0x20;
         text.alpha = 255;
       },
       [&] {
         EXPECT_EQ(text.alpha, 0);
         ExpectCaptionFinished();
       }},
      {"the typewriter with hold",
       [&] {
         text.flags = telop.flags = 0x80;
         text.speed = 5;
         gActiveLayer = LayerText;
       },
       [&] {
         EXPECT_EQ(text.speed, 0);
         EXPECT_EQ(gActiveLayer, 0);
         ExpectCaptionFinished();
       }},
      {"the glyph fade-out",
       [&] {
         text.flags = telop.flags = 0x100;
         text.speed = 5;
       },
       [&] {
         EXPECT_EQ(text.speed, 0);
         ExpectCaptionFinished();
       }},
      {"nothing running",
       [&] {
         // A flag of 1 means shown and at rest, so the count of 5 must survive and the script must
         // not be released.
         text.flags = 1;
         telop.flags = 1;
         text.speed = 5;
       },
       [&] {
         EXPECT_EQ(text.speed, 5);
         EXPECT_EQ(gScriptReady, 0);
       }},
  };
  for (const FinishCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gLayers.fill(LayerState{});
    gActiveLayer = 0;
    gScriptReady = 0;
    c.setup();
    EXPECT_TRUE(FinishTextReveal());
    c.check();
  }
}

// The rise is stepped directly on a local record, which shows that the step works on whatever
// record it is given, though its end still clears the global active layer and frees the script.
// The fall then goes through a whole tick on the free parts.
TEST_F(FrameLogicTest, LayerFadesRiseAndFall) {
  LayerState layer;
  layer.flags = LayerEffectFadeIn;
  layer.speed = 10000;
  gActiveLayer = LayerIdFreeParts;
  StampEffect();
  h_->Advance(200);
  StepLayerFade(layer);
  EXPECT_EQ(layer.alpha, 200);
  h_->Advance(56);
  StepLayerFade(layer);
  EXPECT_EQ(layer.alpha, 255);
  EXPECT_EQ(layer.flags, 1);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);

  gScriptReady = 0;
  gActiveLayer = LayerIdFreeParts;
  // The fall starts from full level without being given one: 55 ms after the stamp it is at 255 -
  // 55 = 200, and after 256 ms it is held at 0 and the record is hidden.
  gFreeParts.flags = LayerEffectFadeOut;
  gFreeParts.speed = 10000;
  StampEffect();
  h_->Advance(55);
  UpdateFrameLogic();
  EXPECT_EQ(gFreeParts.alpha, 200);
  h_->Advance(201);
  UpdateFrameLogic();
  EXPECT_EQ(gFreeParts.alpha, 0);
  EXPECT_EQ(gFreeParts.flags, 0);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
}

}  // namespace
