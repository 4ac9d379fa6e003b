// The sample's extra menu played headless, as a player goes through it: the music room starts a
// track, the side story is chosen in its custom choice with the mouse and comes back to the menu, its
// replay (open once seen) does the same, the gallery opens the picture seen and keeps the one not
// seen shut, and the viewer steps forward and back through the seen pictures with the wheel.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "engine/core/layers.h"
#include "engine/media/audio.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"
#include "engine/state/extra_screens.h"
#include "engine/state/shell_state.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"

namespace {

using e2e::SamplePlay;

constexpr int kStory = 25, kViewer = 26;

// The game starts in the extra menu: the sample's own system bank with its start script leading
// there instead of to the title.
bool StartInExtraMenu(SamplePlay& play) {
  std::string error;
  const auto source = odnkit::ReadFileBytes(std::string(PIM_SAMPLE_SOURCE_DIR) + "/scripts/system.txt", &error);
  if (!source) return false;
  std::string text(source->begin(), source->end());
  const size_t start = text.find("@script 0\n");
  const size_t jump = text.find("%LoadSysScript(1);", start);
  if (start == std::string::npos || jump == std::string::npos) return false;
  text.replace(jump, 18, "%LoadSysScript(5);");
  const auto bank = odnkit::CompileScriptBank(text, &error);
  return bank && odnkit::WriteFileBytes(play.game() / "data02.odn", *bank);
}

bool InBank(ScriptBankId bank, int script) { return gActiveBank == bank && gScriptIndex == script; }

// An extra-menu screen waits for the pointer, no effect running and no cover over it.
bool MenuUp(int itemZeroKind) {
  return gGameMode == GameModeProcessMenu && gActiveLayer == 0 && gFadeKind == 0 &&
         gScreenProcesses[0].kind == itemZeroKind && gScreenProcesses[0].areas[0].used;
}
bool TopMenuUp() { return MenuUp(ProcessKindSound); }
bool GalleryUp() { return MenuUp(ProcessKindReplay) && gScreenProcesses[0].rollKind == kRollFile; }

bool StoryPageWaits() {
  return InBank(ScriptBankScenario, kStory) && gGameMode == GameModeText && gClickWait > 0 && gActiveLayer == 0;
}
bool ChoiceUp() { return gGameMode == GameModeCustomChoice && gActiveLayer == 0; }
bool ViewerWaitsAt(int slot) {
  return InBank(ScriptBankScenario, kViewer) && gGameMode == GameModeViewer && gClickWait > 0 && gActiveLayer == 0 &&
         gViewList.currentSlot == slot;
}

// Button k of the top menu (the picture's layout: 240 x 40 from (280, 160), 50 apart).
int TopButtonY(int k) { return 160 + 50 * k + 20; }

}  // namespace

TEST(SamplePlay, ExtraMenuPlaysMusicTheStoryItsReplayTheGalleryAndTheViewer) {
  SamplePlay play("extra-menu");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(StartInExtraMenu(play));

  play.Step("the extra menu is up", TopMenuUp, 300, [&] {
    std::lock_guard lock(gEngineLock);
    EXPECT_EQ(gScreenProcesses[1].kind, ProcessKindSound);
    EXPECT_EQ(gScreenProcesses[2].kind, ProcessKindPage);
    EXPECT_EQ(gScreenProcesses[3].kind, ProcessKindJump);
    EXPECT_EQ(gScreenProcesses[4].kind, ProcessKindNone) << "the replay opens once the story is seen";
    EXPECT_EQ(gSoundModeTrack, -1);
    EXPECT_FALSE(gSoundModeDisplay.set);
    play.Click(400, TopButtonY(1));
  });
  platform::SoundBuffer* music = nullptr;
  play.Step("the music room plays track 2", [] { return gSoundModeTrack == 2; }, 300, [&] {
    ASSERT_TRUE(gBgmBuffer) << "no music buffer";
    EXPECT_TRUE(gBgmBuffer->IsPlaying());
    music = gBgmBuffer.get();
    EXPECT_TRUE(gSoundModeDisplay.set);
    EXPECT_EQ(gSoundModeDisplay.y, TopButtonY(1) - 20);
    // The playing track clicked again goes on as it is.
    play.Click(400, TopButtonY(1));
  });
  play.Step("the same track again", [] { return true; }, 300, [&] {
    EXPECT_EQ(gBgmBuffer.get(), music) << "the track was started again";
    EXPECT_EQ(gSoundModeTrack, 2);
    // Track 2's button lit under the pointer, its now-playing mark beside it.
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "extra-menu"));
    // The replay item does not react while shut: the click goes nowhere.
    play.Click(400, TopButtonY(4));
  });
  play.Step("a shut item does nothing", [] { return true; }, 300, [&] {
    EXPECT_EQ(gGameMode, GameModeProcessMenu);
    EXPECT_EQ(gActiveBank, ScriptBankSystem);
    play.Click(400, TopButtonY(3));
  });
  play.Step("the story's first page", StoryPageWaits, 200, [&] { play.Click(400, 100); });
  play.Step("the custom choice stands", ChoiceUp, 300, [&] {
    std::lock_guard lock(gEngineLock);
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(gChoiceWindows[size_t(i)].defined);
      EXPECT_EQ(gChoiceWindows[size_t(i)].sourceY, 0) << "nothing seen yet";
      EXPECT_EQ(gChoiceAreas[size_t(i)][0].used, 1);
    }
    EXPECT_FALSE(gChoiceWindows[3].defined);
    EXPECT_STRNE(gChoiceTexts[1].data(), "");
    play.Click(400, 244);
  });
  play.Step("the harbour is seen", [] { return StoryPageWaits() && gOmakeFlags[0][1] == 1; }, 200, [&] {
    EXPECT_EQ(gOmakeFlags[0][2], 0);
    EXPECT_EQ(gCurrentBackground, 71);
    play.Click(400, 100);
  });
  play.Step("back in the menu, the replay open", [] { return TopMenuUp() && gScreenProcesses[4].kind != 0; }, 300,
            [&] {
              EXPECT_EQ(gScreenProcesses[4].kind, ProcessKindReplay);
              play.Click(400, TopButtonY(4));
            });
  play.Step("the replay begins the story again", StoryPageWaits, 200, [&] { play.Click(400, 100); });
  play.Step("the seen choice shows its seen look", ChoiceUp, 300, [&] {
    EXPECT_EQ(gChoiceWindows[1].sourceY, 120);
    EXPECT_EQ(gChoiceWindows[2].sourceY, 0);
    // The two windows over the hill with their texts, the harbour's in its seen look.
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "custom-choice"));
    play.Click(400, 244);
  });
  play.Step("the replayed story's last page", [] { return StoryPageWaits() && gCurrentBackground == 71; }, 200,
            [&] { play.Click(400, 100); });
  play.Step("the replay returns to the menu", TopMenuUp, 300, [&] { play.Click(400, TopButtonY(2)); });
  play.Step("the gallery", GalleryUp, 300, [&] {
    std::lock_guard lock(gEngineLock);
    EXPECT_EQ(gScreenProcesses[1].kind, ProcessKindNone) << "the flowers were never seen";
    EXPECT_EQ(gProcessHoverIndex, -1);
    play.backend().SetCursor(220, 275);
  });
  play.Step("the open picture lights up", [] { return gProcessHoverIndex == 0; }, 200, [&] {
    EXPECT_TRUE(gProcessHover.set);
    play.backend().SetCursor(400, 120);
  });
  play.Step("the pointer leaves it", [] { return !gProcessHover.set; }, 200, [&] {
    EXPECT_EQ(gProcessHoverIndex, 0);
    // The harbour's preview stays in its frame after the pointer left it; the flowers stay shut.
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "gallery"));
    play.backend().SetCursor(480 + 100, 275);
  });
  play.Step("the shut picture does not light up", [] { return true; }, 200, [&] {
    EXPECT_FALSE(gProcessHover.set);
    EXPECT_EQ(gProcessHoverIndex, 0);
    play.Click(220, 275);
  });
  play.Step("the viewer's first mark", [] { return ViewerWaitsAt(0); }, 300, [&] {
    EXPECT_EQ(gViewList.stepLimit, 1) << "one picture seen";
    EXPECT_EQ(gViewList.steps, 0);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(gViewList.valid[size_t(slot)], 1) << slot;
    // Its page stands over a picture of its own, not over the gallery it came from: where the shut
    // frame was, the hill's sky.
    EXPECT_EQ(gCurrentBackground, 2);
    const platform::KeptFrame f = play.LastFrame();
    const uint8_t* sky = &f.bgra[(size_t(275) * size_t(f.width) + 600) * 4];
    EXPECT_GT(sky[0], 200) << "the gallery shows through";
    EXPECT_TRUE(e2e::MatchesGolden(f, "viewer"));
    play.Wheel(-120);
  });
  play.Step("the wheel pages on to the harbour", [] { return ViewerWaitsAt(1); }, 300, [&] {
    EXPECT_EQ(gViewList.steps, 1);
    EXPECT_EQ(gCurrentBackground, 71);
    // One picture seen: a further turn toward the player is refused.
    play.Wheel(-120);
  });
  play.Step("no step past the pictures seen", [] { return true; }, 500, [&] {
    EXPECT_TRUE(ViewerWaitsAt(1));
    EXPECT_EQ(gViewList.steps, 1);
    play.Wheel(120);
  });
  play.Step("the wheel goes back a mark", [] { return ViewerWaitsAt(0) && gViewList.steps == 0; }, 300,
            [&] { play.Click(400, 100); });
  play.Step("a click pages on as well", [] { return ViewerWaitsAt(1); }, 300, [&] { play.Click(400, 100); });
  play.Step("past the last picture, back in the gallery", GalleryUp, 300, [&] {
    EXPECT_EQ(gViewList.enabled, 0);
    EXPECT_EQ(gOmakeFlags[0][2], 0);
  });
  EXPECT_EQ(play.Run(120000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep() << " mode " << gGameMode << " fade "
                               << gFadeKind << " layer " << gActiveLayer << " bank " << int(gActiveBank)
                               << " script " << gScriptIndex << " wait " << gClickWait << " item0 "
                               << gScreenProcesses[0].kind;
}
