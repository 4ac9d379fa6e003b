// The interpreter over damaged script text: statements with any names and arguments run against a
// started engine and a small game, so every index, count and jump a script gives meets the commands
// that exist, then frame ticks carry on what they started. The cursor must stay inside the active
// bank and each input must end.

#include "engine/core/layers.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "fuzz/script_fuzz_support.h"

namespace {

// Statements run one after another first, as a skip loop would run them.
constexpr int kStatements = 1000;
// Then frame ticks as the game runs them (about two seconds of play), so that the waits and effects
// the statements started run on and end. A tick that spends its whole budget of statements or time
// is a script looping on itself: the budget is what ends such a tick, and more of them would only slow
// the search.
constexpr int kFrameTicks = 60;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartEngineOnSoakGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz::InstallInputBank(data, size)) return 0;
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeText;
  // Bounded as the skip-mode loop of a tick is, by the tick's time as well as by its statements.
  ResetStatementBudget();
  for (int i = 0; i < kStatements && gScriptCursor != gScriptBankEnd && StatementBudgetLeft(); ++i) {
    gScriptReady = 1;
    RunScriptCommand();
    fuzz::CheckCursorInBank();
  }
  for (int i = 0; i < kFrameTicks && StatementBudgetLeft(); ++i) {
    RunFrameTick();
    fuzz::CheckCursorInBank();
  }
  gQuitRequested = 0;
  return 0;
}
