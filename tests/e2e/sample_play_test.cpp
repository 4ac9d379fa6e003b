// The sample game played headless from start to end: the system script, the scene in the scenario bank
// and the way back to the title, with checkpoints on the way.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/layers.h"
#include "engine/core/shell.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "platform/text.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::MatchesGolden;
using e2e::SamplePlay;

bool InBank(ScriptBankId bank, int script) { return gActiveBank == bank && gScriptIndex == script; }

TEST(SamplePlay, PlaysTheSceneAndReturnsToTheTitle) {
  SamplePlay play("scene");
  if (!play.ready()) GTEST_FAIL() << play.error();

  play.Step("the title fades in", [] { return InBank(ScriptBankSystem, 0) && gBackgroundMode == LayerEffectFadeIn; },
            0, [&] {
              EXPECT_TRUE(play.backend().windowVisible());
              EXPECT_EQ(platform::SjisToUtf8(gWindowTitle.data()), "朝の散歩");
              EXPECT_EQ(gCurrentBackground, 1);
            });
  play.Step("the hill cross-fades in",
            [] { return gActiveLayer == LayerBackgroundChange && gLayers[LayerBackgroundChange].flags == LayerEffectCrossFade; },
            450, [&] {
              EXPECT_TRUE(InBank(ScriptBankScenario, 0));
              EXPECT_EQ(gGameMode, GameModeText);
              EXPECT_GT(gLayers[LayerBackgroundChange].alpha, 64);
              EXPECT_LT(gLayers[LayerBackgroundChange].alpha, 192);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "cross-fade"));
            });
  play.Step("the town wipes in",
            [] { return gActiveLayer == LayerBackgroundChange && gLayers[LayerBackgroundChange].flags == LayerEffectBandWipe; },
            200, [&] { EXPECT_TRUE(MatchesGolden(play.LastFrame(), "wipe")); });
  play.Step("the screen fades to black", [] { return gActiveLayer == LayerFade; }, 600, [&] {
    EXPECT_EQ(gCurrentBackground, 3);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "fade-out"));
  });
  play.Step("the title again", [] { return InBank(ScriptBankSystem, 0) && gBackgroundMode == LayerEffectFadeIn; }, 0,
            [&] { EXPECT_EQ(gFadeKind, 0) << "the black cover is lifted"; });

  EXPECT_EQ(play.Run(180'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

}  // namespace
