/*
 * Dirties the globals of one engine module after another and checks that ResetEngineForRun puts
 * each back to its starting value. The cases sit in a table of lambda pairs, one that dirties and
 * one that checks, and a single loop takes every row through dirty, check, reset and check again.
 * The lambdas capture nothing and meet only through the engine's globals, so the fixture resets
 * those before and after the test. A module gets covered by adding a row to the table.
 */
#include "engine/app/reset.h"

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
#include "engine/state/extra_screens.h"
#include "platform/headless.h"

namespace {

class ResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless platform goes in first, so the reset below and those in the loop all run
    // against it.
    platform::InstallHeadless();
    ResetScriptTestState();
  }
  void TearDown() override {
    // Runs even when an ASSERT has ended the test early, so the values a failing case left dirty
    // don't reach the next test in the process.
    ResetScriptTestState();
  }
};

// The reset for a run leaves the state of every module as the process starts with it, so that a
// second run in one process does not begin with what the first left behind.
TEST_F(ResetTest, TheResetForARunClearsWhatARunLeaves) {
  // The name labels a failure. The two functions must agree on their fields: whatever dirty sets,
  // isClear has to compare with its starting value, or a missed reset goes unseen.
  struct ModuleCase {
    const char* name;
    std::function<void()> dirty;
    std::function<bool()> isClear;
  };
  const ModuleCase kCases[] = {
      {"audio", [] { gSoundOn[1] = 1; gSoundLevel[2] = 9; gLastSpeaker = 4; },
       [] { return gSoundOn[1] == 0 && gSoundLevel[2] == 0 && gLastSpeaker == 0; }},
      {"sound lines",
       [] {
         DefineSoundLineVariant(3, 0, 2, 0, "rain", SoundLineKindRaw);
         gSoundLineState = 2;
       },
       [] { return gSoundLines[2].count == 0 && gSoundLines[2].name.empty() && gSoundLineState == 0; }},
      {"settings files", [] { gOptTextSpeed = 3; gModeFlag = 1; gFullScreen = 1; },
       [] { return gOptTextSpeed == 0 && gModeFlag == 0 && gFullScreen == 0; }},
      {"settings screen", [] { gOptionParts[7].value = 5; }, [] { return gOptionParts[7].value == 0; }},
      {"menu records",
       [] {
         // One record stands for each table here, at an arbitrary index, with a single field made
         // non-zero. The check must read the same indices.
         gMenuButtons[3].flags = 1;
         gScreenObjects[2].state = 1;
         gScreenObjectStarts[2].state = 1;
         gRollAnimations[1].kind = 16;
         gLinkItems[4].kind = 2;
         gTitleAnimations[0].state = 1;
       },
       [] {
         return gMenuButtons[3].flags == 0 && gScreenObjects[2].state == 0 && gScreenObjectStarts[2].state == 0 &&
                gRollAnimations[1].kind == 0 && gLinkItems[4].kind == 0 && gTitleAnimations[0].state == 0;
       }},
      {"window layout",
       [] {
         gWindowLayout[17].open = 1;
         // Any non-empty content will do. The check asks for empty(), so a reset that only zeroed
         // the 12 bytes and kept the size would fail.
         gWindowImage.assign(12, 1);
       },
       [] { return gWindowLayout[17].open == 0 && gWindowImage.empty(); }},
      {"mode-flag button and save lock",
       [] {
         gModeFlagButton.flags = 1;
         gSaveMenuClosed = 1;
       },
       [] { return gModeFlagButton.flags == 0 && gSaveMenuClosed == 0; }},
      {"temp movies",
       [] {
         gTempMovie.active = 1;
         gJpegClips[5] = 2;
         gRandomMovie.on = 1;
       },
       [] { return gTempMovie.active == 0 && gJpegClips[5] == 0 && gRandomMovie.on == 0; }},
      {"object and free parts",
       [] {
         gObjPartsImage.assign(9, 1);
         gFreePartsMask.assign(9, 1);
       },
       [] { return gObjPartsImage.empty() && gFreePartsMask.empty(); }},
      {"custom choice picture",
       [] {
         gChoiceImage.assign(9, 1);
         gChoiceMask.assign(9, 1);
       },
       [] { return gChoiceImage.empty() && gChoiceMask.empty(); }},
      {"pending jump", [] { gPendingScript = 4; gPendingTarget = 2; },
       [] { return gPendingScript == 0 && gPendingTarget == 0; }},
      {"animations", [] { gFrameAnimations[1].mode = 1; gAnimeSlots[2].frameCount = 3; },
       [] { return gFrameAnimations[1].mode == 0 && gAnimeSlots[2].frameCount == 0; }},
      {"picture list", [] { gPictureList[0].picture = 5; }, [] { return gPictureList[0].picture == 0; }},
      {"movie path", [] { gMoviePath[0] = 'a'; }, [] { return gMoviePath[0] == 0; }},
      {"random sound effect", [] { gRandomSe.count = 2; }, [] { return gRandomSe.count == 0; }},
  };
  for (const ModuleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    c.dirty();
    // Shows that dirty took effect; without it, a row whose dirty did nothing would pass. As
    // isClear joins its fields with &&, one changed field is enough: gSoundOn[1] == 1 alone makes
    // the audio row false. A failure here ends the whole test.
    ASSERT_FALSE(c.isClear());
    ResetEngineForRun();
    // EXPECT rather than ASSERT, so one module that stays dirty is reported under its name and the
    // remaining rows still run.
    EXPECT_TRUE(c.isClear());
  }
}

}  // namespace
