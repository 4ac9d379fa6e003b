// The sample game played headless from start to end: the system script, the scene in the scenario bank
// and the way back to the title, with checkpoints on the way.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/shell.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "platform/text.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::SamplePlay;

bool InBank(ScriptBankId bank, int script) { return gActiveBank == bank && gScriptIndex == script; }

TEST(SamplePlay, PlaysTheSceneAndReturnsToTheTitle) {
  SamplePlay play("scene");
  if (!play.ready()) GTEST_FAIL() << play.error();

  play.Step("the system script runs", [] { return InBank(ScriptBankSystem, 0) && gStatementCount >= 1; }, 0, [&] {
    EXPECT_TRUE(play.backend().windowVisible());
    EXPECT_EQ(platform::SjisToUtf8(gWindowTitle.data()), "朝の散歩");
  });
  play.Step("the scene starts in the scenario bank", [] { return InBank(ScriptBankScenario, 0); }, 0, [] {
    EXPECT_EQ(gMessageIndex, 0);
  });
  play.Step("the scene ends back at the title", [] { return InBank(ScriptBankSystem, 0); }, 0, [&] {
    EXPECT_GT(play.backend().presentCount(), 0u);
  });

  EXPECT_EQ(play.Run(120'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

}  // namespace
