// What the two script targets share: an engine started on the soak game, the input read as the
// scripts of a bank, and that bank installed as both the system and the scenario bank.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/game_reset.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/variables.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/soak/soak_game.h"
#include "platform/headless_costs.h"
#include "platform/window.h"
#include "tools/odnkit/script_bank_writer.h"

namespace fuzz {

// Starts the engine's window and threads on the soak game; from LLVMFuzzerInitialize. The machine is
// a slow one, on the virtual clock: a file opens in a millisecond, a picture decodes in two, a glyph
// renders in 20 microseconds (a page of text about as long as the tick's time budget), a
// statement runs in 10 and a file is written and synced in 20 milliseconds (a save, an auto save). A loop of such work, nested in a command or not, spends the tick's time
// budget after the same work whatever the machine under the fuzzer, instead of running hundreds of
// pictures per input.
inline void StartEngineOnSoakGame() {
  SetUpProcess();
  platform::SetHeadlessDiscOpenCost(1);
  platform::SetHeadlessGlyphCost(20);
  platform::SetHeadlessStepCost(platform::CostlyStep::PictureDecode, 2000);
  platform::SetHeadlessStepCost(platform::CostlyStep::Statement, 10);
  platform::SetHeadlessStepCost(platform::CostlyStep::FileWrite, 20000);
  std::string error;
  if (!soak::WriteSoakGame(GameFolder(), &error)) Fail(error.c_str());
  Check(ReadSystemIni(), "the game's System.ini was refused");
  platform::RegisterWindowClass(gWindowTitle.data(), MainWindowProc);
  gMainWindow = platform::CreateGameWindow(gWindowTitle.data(), gWindowTitle.data(), 0, 0, 0, 806, 625);
  Check(gMainWindow != platform::kNoWindow && InitEngine(gMainWindow), "the engine did not start");
  // The engine's threads (sound workers, the slideshow loader) are joined by its shut-down, which
  // must run before the threads' globals are destroyed at exit.
  std::atexit([] { ShutdownEngine(gMainWindow); });
}

// The input split at its NUL bytes: scripts 0, 1, 2, ... of a bank.
inline std::vector<std::string> ScriptsOf(const uint8_t* data, size_t size) {
  std::vector<std::string> scripts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      scripts.emplace_back();
    else
      scripts.back() += char(data[i]);
  }
  return scripts;
}

// A fresh game with the input's bank as both banks; false when the kit makes no bank of it.
inline bool InstallInputBank(const uint8_t* data, size_t size) {
  const std::optional<std::vector<uint8_t>> bank = odnkit::BuildScriptBank(ScriptsOf(data, size));
  if (!bank) return false;
  ResetScriptBankState();
  ResetGameVariables();
  ResetScriptControlState();
  ResetGameState();
  Check(InstallScriptBank(ScriptBankSystem, *bank) && InstallScriptBank(ScriptBankScenario, *bank),
        "a bank the kit built was refused");
  return true;
}

inline void CheckCursorInBank() {
  Check(gScriptCursor >= gScriptBankBase && gScriptCursor <= gScriptBankEnd, "the script cursor left the active bank");
}

}  // namespace fuzz
