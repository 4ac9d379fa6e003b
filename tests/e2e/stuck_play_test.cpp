// States a player must never be left in, played headless on the sample game: the save screen asked
// for before it is set up, skip mode left on behind the title, and what a loaded game leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_screens.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/shell_state.h"
#include "platform/window.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::SamplePlay;

constexpr int kPageX = 400, kPageY = 300;
constexpr uint32_t kLook = 300;
constexpr int kNoX = 503, kNoY = 317;
// The message window's SAVE and SKIP buttons, where the built-in window layout puts them.
constexpr int kSaveX = 528, kSaveY = 584;
constexpr int kSkipX = 767, kSkipY = 561;

bool PageWaits(int script, int page) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == script && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

// The message window's SAVE button in a game that has not set the save screen up (the sample's start
// without its SetSaveSysSetup): the button does nothing but say why, the page still waits for its
// click, and the close box's question answers both ways (no: back to the page; the play goes on).
TEST(StuckPlay, SaveBeforeTheSaveScreenIsSetUpLeavesThePageAsItWas) {
  SamplePlay play("save-before-setup");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.ReplaceInBank("system", "%SetSaveSysSetup(31,32);", ""));
  std::string said;
  play.Step("the title: START", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
  play.Step("Mina's page", [] { return PageWaits(0, 0); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora's page: SAVE", [] { return PageWaits(0, 1); }, kLook, [&] {
    testing::internal::CaptureStderr();
    play.Click(kSaveX, kSaveY);
  });
  play.Step("the button did nothing", [] { return true; }, 1000, [&] {
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_TRUE(PageWaits(0, 1));
    play.backend().Post(platform::kMsgSysCommand, platform::kScClose);
  });
  play.Step("the quit question: no", [] { return gGameMode == GameModeConfirm; }, kLook,
            [&] { play.Click(kNoX, kNoY); });
  play.Step("the page again, and on", [] { return gGameMode == GameModeText && PageWaits(0, 1); }, kLook,
            [&] { play.Click(kPageX, kPageY); });
  play.Step("the next page", [] { return PageWaits(0, 2); }, kLook, [] {});
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  EXPECT_NE(said.find("not set up"), std::string::npos) << "stderr said: " << said;
}

// The window's SKIP on the story's last scene (where the game starts here) runs it to the title. Skip
// mode stays on there, and nothing is chosen for the player: the title menu waits for its button, and
// START skips the story's pages, no click given, up to the first choice, which ends skipping and waits.
TEST(StuckPlay, SkipOutlastsTheTitleMenuAndEndsAtTheFirstChoice) {
  constexpr int kLast = 24, kChoiceScene = 14;
  SamplePlay play("skip-to-title");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.ReplaceInBank("system", "%LoadSysScript(1);", "%LoadAdvScript(24);"));
  play.Step("the last page: SKIP", [] { return PageWaits(kLast, 0); }, kLook, [&] { play.Click(kSkipX, kSkipY); });
  play.Step("skipping", [] { return gSkipMode != 0; }, 0, [] {});
  play.Step("the title, still skipping: START", e2e::TitleMenuWaits, 2000, [&] {
    EXPECT_TRUE(e2e::TitleMenuWaits()) << "the title menu went on by itself";
    EXPECT_EQ(gSkipMode, 1);
    play.ClickTitleButton(0);
  });
  play.Step("the first choice waits for the player",
            [] { return gActiveBank == ScriptBankScenario && gScriptIndex == kChoiceScene && gGameMode == GameModeChoice2; },
            2000, [] {
              EXPECT_EQ(gGameMode, GameModeChoice2) << "the choice was passed over";
              EXPECT_EQ(gSkipMode, 0);
            });
  EXPECT_EQ(play.Run(300'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// Scene 18 saved on its second page and played to the title, then loaded from the title's load menu
// and played to the title again: the title shows the same characters both times, so whatever stands
// over it comes from the scene's own statements and nothing from the loaded state. The story is
// shortened to that scene: the game starts in it, and it ends at the title.
TEST(StuckPlay, ALoadedSceneEndsAtTheTitleAsThePlayedOneDoes) {
  SamplePlay play("load-to-title");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.ReplaceInBank("system", "%LoadSysScript(1);", "%LoadAdvScript(18);"));
  ASSERT_TRUE(play.ReplaceInBank("scenario", "%LoadScript(20);", "%LoadSysScript(1);"));
  constexpr int kScene = 18, kSlotX = 160, kSlotY = 250, kYesX = 295, kYesY = 317;
  using Characters = std::array<LayerState, 2>;
  const auto characters = [] { return Characters{gLayers[LayerChar0], gLayers[LayerChar1]}; };
  Characters played{}, loaded{};
  const auto clickPage = [&](int page) {
    play.Step("page " + std::to_string(page), [page] { return PageWaits(kScene, page); }, kLook,
              [&] { play.Click(kPageX, kPageY); });
  };

  clickPage(0);
  play.Step("Sora's page: SAVE", [] { return PageWaits(kScene, 1); }, kLook, [&] { play.Click(kSaveX, kSaveY); });
  play.Step("the save screen: slot 3", [] { return gGameMode == GameModeSaveScreen; }, kLook,
            [&] { play.Click(kSlotX, kSlotY); });
  play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(kYesX, kYesY); });
  play.Step("saved: close the screen", [] { return gGameMode == GameModeSaveScreen && gConfirmAction == 0; }, kLook,
            [&] { play.Click(100, 500, 0, true); });
  clickPage(1);
  clickPage(2);
  play.Step("the title after the played scene: LOAD", e2e::TitleMenuWaits, kLook, [&] {
    played = characters();
    play.ClickTitleButton(1);
  });
  play.Step("the load menu: slot 3", [] { return gGameMode == GameModeLoadMenu; }, kLook,
            [&] { play.Click(kSlotX, kSlotY); });
  play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(kYesX, kYesY); });
  clickPage(1);
  clickPage(2);
  play.Step("the title after the loaded scene", e2e::TitleMenuWaits, kLook, [&] { loaded = characters(); });
  EXPECT_EQ(play.Run(180'000), 0);
  ASSERT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  for (size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(played[i].flags, 0) << "the scene leaves a character over the title";
    EXPECT_EQ(loaded[i].flags, played[i].flags);
    EXPECT_EQ(loaded[i].image, played[i].image);
    EXPECT_EQ(loaded[i].alpha, played[i].alpha);
    EXPECT_EQ(loaded[i].value0, played[i].value0);
  }
}

}  // namespace
