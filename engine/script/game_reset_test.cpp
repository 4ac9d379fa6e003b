/*
 * Checks what two script resets clear and what they leave, with a table as the specification. Each
 * row pairs a setter with a test for "cleared" and holds the expected outcome for both resets. The
 * first test dirties the state of every row, runs one reset and compares each row with its column.
 * The others cover what the table doesn't: whether an open JPEG movie survives, and whether the
 * script goes on from its cursor at the next step. The fixture resets the script state around each
 * test, because the engine's state is global and would otherwise leak between tests.
 */
#include "engine/script/game_reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/shell.h"
#include "engine/core/animations.h"
#include "engine/core/compositor.h"
#include "engine/core/engine_lock_for_tests.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/jpeg_movie_fixture_for_tests.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/settings_screen.h"
#include "engine/screens/window_layout.h"
#include "engine/script/background_commands.h"
#include "engine/script/choice_commands.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/movie_commands.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/headless.h"

namespace {

enum class Column { Cleared, Kept };

// One piece of engine state and what each reset must do to it. The setter has to make isClear
// return false, or a Kept entry would fail even with a reset that touched nothing. State that the
// two resets treat differently within one structure needs separate rows, as with the voice fields
// of gBacklog[0] and the rest of the log.
struct StateRow {
  const char* name;
  std::function<void()> set;       // makes the state non-zero
  std::function<bool()> isClear;   // true when the reset cleared it
  Column game, presentation;       // ResetGameState, ResetPresentationState
};

// The fields hold nonzero values, so a field that was cleared can be told from one left alone. Two
// of them are checked by number or bit below: alpha is 7, and flags is 0x3, which becomes 0x2 when
// just the lowest bit goes.
const LayerState kBusy{1, 2, 3, 4, 5, 6, 7, 8, 0x3, 9};
bool IsEmpty(const LayerState& l) {
  return l.value0 == 0 && l.value1 == 0 && l.value2 == 0 && l.value3 == 0 && l.value4 == 0 && l.value5 == 0 &&
         l.alpha == 0 && l.image == 0 && l.flags == 0 && l.speed == 0;
}
// Only the flags of a layer are cleared; its other fields stay.
bool OnlyFlagsCleared(const LayerState& l) { return l.flags == 0 && l.alpha == kBusy.alpha && l.speed == kBusy.speed; }

// Built once, at the first call, and shared from then on. The lambdas capture nothing and work on
// the engine's globals, so the same rows serve both resets. A new piece of state needs a row here
// with a decision for each reset.
const std::vector<StateRow>& Rows() {
  static const std::vector<StateRow> rows = {
      {"gFlags, gCounters", [] { gFlags.fill(1); gCounters.fill(7); },
       [] { return gFlags == decltype(gFlags){} && gCounters == decltype(gCounters){}; }, Column::Cleared,
       Column::Kept},
      {"gAutoMode, gSkipMode", [] { gAutoMode = 1; gSkipMode = 1; }, [] { return gAutoMode == 0 && gSkipMode == 0; },
       Column::Cleared, Column::Kept},
      {"shown flag of LayerWindowHighlight", [] { gLayers[LayerWindowHighlight] = kBusy; },
       // Only the shown bit goes; the layer's other bits and values stay.
       [] { return gLayers[LayerWindowHighlight].flags == 0x2 && gLayers[LayerWindowHighlight].alpha == 7; },
       Column::Cleared, Column::Cleared},
      {"voice of the current page", [] { gBacklog[0].voice = 5; gBacklog[0].voiceCharacter = 2; },
       [] { return gBacklog[0].voice == 0 && gBacklog[0].voiceCharacter == 0; }, Column::Cleared, Column::Cleared},
      {"play globals", [] {
         gReturnMode = 3; gMessageIndex = 4; gLastSpeaker = 2; gPendingTarget = 5; gPendingScript = 6;
         gChoiceKeyCursor = 1; gMoviePath.fill('m'); gWipeStyle = 2; gSettingsReturn = {1, 2, 50, 6};
       },
       [] {
         // Joined with "and", so a single value left over makes the row count as not cleared and
         // fails it for both resets.
         return gReturnMode == 0 && gMessageIndex == 0 && gLastSpeaker == 0 && gPendingTarget == 0 &&
                gPendingScript == 0 && gChoiceKeyCursor == 0 && gMoviePath == decltype(gMoviePath){} &&
                gWipeStyle == 0 && gSettingsReturn == SettingsReturn{};
       },
       Column::Cleared, Column::Cleared},
      {"gMenuButtons, gScreenObjects, gRollAnimations, gLinkItems",
       [] {
         // High indices are used so that a loop that clears just the front of an array is caught.
         gMenuButtons[47].flags = 1;
         gScreenObjects[47].state = 1;
         gRollAnimations[31].kind = 1;
         gLinkItems[31].kind = 2;
       },
       [] {
         return gMenuButtons[47].flags == 0 && gScreenObjects[47].state == 0 && gRollAnimations[31].kind == 0 &&
                gLinkItems[31].kind == 0;
       },
       Column::Cleared, Column::Cleared},
      {"gModeFlagButton", [] { gModeFlagButton = kBusy; }, [] { return IsEmpty(gModeFlagButton); }, Column::Cleared,
       Column::Cleared},
      {"gJpegClips, gTempMovie", [] { gJpegClips.fill(2); gTempMovie.active = 1; gTempMovie.returnFrame = 9; },
       [] { return gJpegClips == decltype(gJpegClips){} && gTempMovie.active == 0 && gTempMovie.returnFrame == 0; },
       Column::Cleared, Column::Cleared},
      // Release keeps the random movie, so that its clips play on.
      {"gRandomMovie", [] { gRandomMovie = {1, 2, 3, 4, 1}; },
       [] { return gRandomMovie.count == 0 && gRandomMovie.on == 0 && gRandomMovie.savedScriptPosition == 0; },
       Column::Cleared, Column::Kept},
      {"gFakePoint", [] { gFakePoint = {5, 1, 3}; },
       [] { return gFakePoint.statementCount == 0 && gFakePoint.set == 0 && gFakePoint.clip == 0; }, Column::Cleared,
       Column::Cleared},
      {"LayerAnimeWait", [] { gLayers[LayerAnimeWait] = kBusy; }, [] { return IsEmpty(gLayers[LayerAnimeWait]); },
       Column::Cleared, Column::Cleared},
      {"gBacklog, all 70 records", [] { gBacklog[0].charX[0] = 1; gBacklog[69].charLine[255] = 1; },
       [] { return gBacklog[0].charX[0] == 0 && gBacklog[69].charLine[255] == 0; }, Column::Cleared, Column::Kept},
      {"gFrameAnimations, all five records", [] {
         gFrameAnimations[0].mode = FrameAnimLoop;
         gFrameAnimations[4].current = 3;
         // The picture is a buffer of its own: the check below wants it empty, so zeroing its 16
         // bytes would not pass.
         gFrameAnimations[4].frames[30].picture.assign(16, 1);
       },
       [] {
         return gFrameAnimations[0].mode == 0 && gFrameAnimations[4].current == 0 &&
                gFrameAnimations[4].frames[30].picture.empty();
       },
       Column::Cleared, Column::Cleared},
      {"gClickWait", [] { gClickWait = 2; }, [] { return gClickWait == 0; }, Column::Cleared, Column::Cleared},
      {"gSaveMenuClosed", [] { gSaveMenuClosed = 1; }, [] { return gSaveMenuClosed == 0; }, Column::Cleared,
       Column::Cleared},
      {"gActiveLayer", [] { gActiveLayer = LayerFade; }, [] { return gActiveLayer == 0; }, Column::Cleared,
       Column::Cleared},
      {"flags of the hover, object-anime and quick-save notice layers",
       [] { gLayers[LayerAnimeHover] = gLayers[LayerObjectAnime] = gLayers[LayerQuickSaveNotice] = kBusy; },
       [] {
         // Cleared has a narrower meaning in this row: flags must be 0 while alpha stays 7 and
         // speed stays 9. A reset that blanked the whole of one of these layers would therefore
         // fail, just as one that left the flags at 0x3 would.
         return OnlyFlagsCleared(gLayers[LayerAnimeHover]) && OnlyFlagsCleared(gLayers[LayerObjectAnime]) &&
                OnlyFlagsCleared(gLayers[LayerQuickSaveNotice]);
       },
       Column::Cleared, Column::Kept},
      // What neither reset touches.
      {"other layers", [] { gLayers[LayerChar0] = kBusy; }, [] { return IsEmpty(gLayers[LayerChar0]); }, Column::Kept,
       Column::Kept},
      {"script position", [] { gScriptIndex = 3; gStatementCount = 4; },
       [] { return gScriptIndex == 0 && gStatementCount == 0; }, Column::Kept, Column::Kept},
      {"read marks, unlock flags, long counters",
       [] { gReadMarks[9] = 1; gOmakeFlags[2][5] = 1; gLongCounters[3] = -1; },
       [] { return gReadMarks[9] == 0 && gOmakeFlags[2][5] == 0 && gLongCounters[3] == 0; }, Column::Kept,
       Column::Kept},
      {"settings", [] { gOptSkipReadOnly = 1; gModeFlag = 1; gSoundLevel[1] = 12; },
       [] { return gOptSkipReadOnly == 0 && gModeFlag == 0 && gSoundLevel[1] == 0; }, Column::Kept, Column::Kept},
  };
  return rows;
}

class ResetTest : public ::testing::Test {
 protected:
  // The headless backend goes in first, before any engine state is reset.
  void SetUp() override {
    platform::InstallHeadless();
    ResetScriptTestState();
  }
  void TearDown() override {
    ResetScriptTestState();
  }
};

// A reset under test; full selects which column of the table, or which movie outcome, applies to
// it.
struct ResetKindCase {
  const char* name;
  bool (*reset)();
  bool full;
};

TEST_F(ResetTest, EachResetClearsItsColumnAndKeepsTheRest) {
  const ResetKindCase kKinds[] = {
      {"ResetGameState", ResetGameState, true},
      // Release keeps the log, the random movie and the open JPEG movie.
      {"ResetPresentationState", ResetPresentationState, false},
  };
  for (const ResetKindCase& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // Starts each pass from the same state, so what the previous reset left behind can't influence
    // this one.
    ResetScriptTestState();
    // The rows are all set before the one reset, so no setter may undo what another row has set.
    for (const StateRow& row : Rows()) row.set();
    // Neither value is what a reset should leave, so the two checks after the rows can't pass by
    // leftover state.
    gGameMode = GameModeChoice2;
    gScriptReady = 0;
    EXPECT_TRUE(kind.reset());
    for (const StateRow& row : Rows()) {
      const Column want = kind.full ? row.game : row.presentation;
      // Compares two truth values: after ResetPresentationState the gFlags row has isClear false
      // and want Kept, so false equals false and it passes. EXPECT rather than ASSERT lets the
      // remaining rows report too, each by name.
      EXPECT_EQ(row.isClear(), want == Column::Cleared) << row.name;
    }
    EXPECT_EQ(gGameMode, GameModeScript);
    EXPECT_EQ(gScriptReady, 1);
  }
}

// Release leaves a JPEG background movie's file open, so that its clips play on; Reset closes it.
TEST_F(ResetTest, OnlyTheFullResetClosesTheJpegMovie) {
  MovieGameFolder folder;
  const std::vector<uint8_t> frame = FlatJpegFrame({0, 0, 255}, 16, 16);
  // Three frames, numbered from 0, so the last frame reads 2 while the movie is open.
  folder.Write("sea.dat", {{frame, frame, frame}});
  // The lighter reset comes first and leaves the movie open; the second pass then opens it again
  // before the full reset.
  const ResetKindCase kKinds[] = {
      {"ResetPresentationState", ResetPresentationState, false},
      {"ResetGameState", ResetGameState, true},
  };
  for (const ResetKindCase& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(OpenJpegMovie(0, "sea.dat"));
    ASSERT_EQ(GetJpegMovieLastFrame(), 2);
    EXPECT_TRUE(kind.reset());
    // A closed movie reports 0 as its last frame, which is how closing shows here.
    EXPECT_EQ(GetJpegMovieLastFrame(), kind.full ? 0 : 2);
  }
  // Leaves no movie open for later tests even if the full reset failed to close it, since a failed
  // EXPECT doesn't end the test.
  CloseJpegMovie();
}

// Both resets leave mode 7 with the script ready: the next tick runs the next command.
TEST_F(ResetTest, NextTickRunsTheNextCommand) {
  for (bool (*reset)() : {ResetGameState, ResetPresentationState}) {
    ResetScriptTestState();
    MarkLog log;
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(1);\n%Mark(2);\n");
    SelectScriptBank(ScriptBankSystem);
    // Runs the first statement by hand, which leaves the cursor between the two marks when the
    // reset comes.
    RunScriptCommand();
    // Puts the script in a waiting state: not ready and in another mode. The second mark can then
    // be reached only if the reset restores both.
    gScriptReady = 0;
    gGameMode = GameModeClickWait;
    gFlags[3] = 1;
    reset();
    RunScriptStep();
    // The order shows that the cursor survived: had the reset moved it back to the start, 1 would
    // have been logged again instead of 2.
    EXPECT_EQ(log.marks, (std::vector<int>{1, 2}));
    // Release keeps the game's flags; Reset clears them.
    EXPECT_EQ(gFlags[3], reset == ResetPresentationState ? 1 : 0);
  }
}

}  // namespace
