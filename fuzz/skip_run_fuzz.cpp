// The skip interpreter over damaged script text: a Ctrl fast-forward through statements with any names
// and arguments against a started engine and a small game, then the run to EndSkip of a movie scene's
// end. Every index, count and jump a script gives meets the skip subset; the cursor must stay inside
// the active bank, and each loop must end within its budget.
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
#include "engine/script/skip_interpreter.h"
#include "engine/script/variables.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/soak/soak_game.h"
#include "platform/window.h"
#include "tools/odnkit/script_bank_writer.h"

namespace {

// Skip loops as the frame ticks would run them, one after another (each ends at a stop, the bank's
// end or its budget).
constexpr int kSkipLoops = 4;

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
  SelectScriptBank(ScriptBankScenario);
  for (int i = 0; i < kSkipLoops && gScriptCursor != gScriptBankEnd; ++i) {
    gGameMode = GameModeText;
    RunSkipLoop();
    CheckCursor();
  }
  SelectScriptBank(ScriptBankScenario);
  JumpToScript(0);
  SkipToEndSkip();
  CheckCursor();
  gQuitRequested = 0;
  gGameMode = GameModeText;
  return 0;
}
