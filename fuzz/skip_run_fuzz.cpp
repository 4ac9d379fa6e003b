// The skip interpreter over damaged script text: a Ctrl fast-forward through statements with any names
// and arguments against a started engine and a small game, then the run to EndSkip of a movie scene's
// end. Every index, count and jump a script gives meets the skip subset; the cursor must stay inside
// the active bank, and each loop must end within its budget.

#include "engine/core/layers.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/skip_interpreter.h"
#include "fuzz/script_fuzz_support.h"

namespace {

// Skip loops as the frame ticks would run them, one after another (each ends at a stop, the bank's
// end or its budget). Two show the second tick going on where the first stopped; more only repeat
// a looping script's work (a page of text rendered per statement) and slow the search.
constexpr int kSkipLoops = 2;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartEngineOnSoakGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz::InstallInputBank(data, size)) return 0;
  SelectScriptBank(ScriptBankScenario);
  for (int i = 0; i < kSkipLoops && gScriptCursor != gScriptBankEnd; ++i) {
    gGameMode = GameModeText;
    RunSkipLoop();
    fuzz::CheckCursorInBank();
  }
  SelectScriptBank(ScriptBankScenario);
  JumpToScript(0);
  SkipToEndSkip();
  fuzz::CheckCursorInBank();
  gQuitRequested = 0;
  gGameMode = GameModeText;
  return 0;
}
