// The interpreter over damaged script text: statements with any names and arguments run against a
// started engine and a small game, so every index, count and jump a script gives meets the commands
// that exist, then frame ticks carry on what they started. The cursor must stay inside the active
// bank and each input must end.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/reset.h"
#include "engine/core/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/variables.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/soak/soak_game.h"
#include "platform/window.h"
#include "tools/odnkit/script_bank_writer.h"

namespace {

// Statements run one after another first, as a skip loop would run them.
constexpr int kStatements = 1000;
// Then frame ticks as the game runs them (about two seconds of play), so that the waits and effects
// the statements started run on and end. A tick that spends the whole statement budget is a script
// looping on itself: the budget is what ends such a tick, and more of them would only slow the search.
constexpr int kFrameTicks = 60;

void CheckCursor() {
  fuzz::Check(gScriptCursor >= gScriptBankBase && gScriptCursor <= gScriptBankEnd,
              "the script cursor left the active bank");
}

// The input split at its NUL bytes: scripts 0, 1, 2, ... of a bank.
std::vector<std::string> Scripts(const uint8_t* data, size_t size) {
  std::vector<std::string> scripts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      scripts.emplace_back();
    else
      scripts.back() += char(data[i]);
  }
  return scripts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  std::string error;
  if (!soak::WriteSoakGame(fuzz::GameFolder(), &error)) fuzz::Fail(error.c_str());
  fuzz::Check(ReadSystemIni(), "the game's System.ini was refused");
  platform::RegisterWindowClass(gWindowTitle.data(), MainWindowProc);
  gMainWindow = platform::CreateGameWindow(gWindowTitle.data(), gWindowTitle.data(), 0, 0, 0, 806, 625);
  fuzz::Check(gMainWindow != platform::kNoWindow && InitEngine(gMainWindow), "the engine did not start");
  // The engine's threads (sound workers, the slideshow loader) are joined by its shut-down, which
  // must run before the threads' globals are destroyed at exit.
  std::atexit([] { ShutdownEngine(gMainWindow); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<std::vector<uint8_t>> bank = odnkit::BuildScriptBank(Scripts(data, size));
  if (!bank) return 0;
  ResetScriptBankState();
  ResetGameVariables();
  ResetScriptControlState();
  ResetGameState();
  fuzz::Check(InstallScriptBank(ScriptBankSystem, *bank) && InstallScriptBank(ScriptBankScenario, *bank),
              "a bank the kit built was refused");
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeText;
  ResetStatementBudget();
  for (int i = 0; i < kStatements && gScriptCursor != gScriptBankEnd && StatementBudgetLeft(); ++i) {
    gScriptReady = 1;
    RunScriptCommand();
    CheckCursor();
  }
  for (int i = 0; i < kFrameTicks && StatementBudgetLeft(); ++i) {
    RunFrameTick();
    CheckCursor();
  }
  gQuitRequested = 0;
  return 0;
}
