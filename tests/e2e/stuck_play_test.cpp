// Screens a player must never be left in, played headless on the sample game: the save screen
// asked for before it is set up.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "engine/core/layers.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/window_layout.h"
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

bool PageWaits(int script, int page) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == script && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

// The message window's SAVE button before any scene has set the save screen up: the button does
// nothing but say why, the page still waits for its click, and the close box's question answers both
// ways (no: back to the page; the play goes on).
TEST(StuckPlay, SaveBeforeTheSaveScreenIsSetUpLeavesThePageAsItWas) {
  SamplePlay play("save-before-setup");
  if (!play.ready()) GTEST_FAIL() << play.error();
  std::string said;
  play.Step("the title: START", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
  play.Step("Mina's page", [] { return PageWaits(0, 0); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora's page: SAVE", [] { return PageWaits(0, 1); }, kLook, [&] {
    std::lock_guard<std::recursive_mutex> lock(gEngineLock);
    // The window's own button layout is not built yet: its SAVE record is put where it would be.
    gWindowLayout[2] = {600, 560, 40, 20, 0, 0, 0, 0, 1};
    testing::internal::CaptureStderr();
    play.Click(620, 570);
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

}  // namespace
