// The script-bank loader and the cursor moves over a damaged bank: every script the index names,
// the skips, CP_Start searches and the one-level call, with the cursor always inside the active bank.
#include "engine/app/shell.h"
#include "engine/script/script_bank.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckCursor() {
  fuzz::Check(gScriptBankBase != nullptr && gScriptCursor >= gScriptBankBase && gScriptCursor <= gScriptBankEnd,
              "the script cursor left the active bank");
}

// A script number a bank may or may not hold: JumpToScript agrees with ScriptExists and keeps the cursor.
void WalkScript(int n) {
  const uint8_t* before = gScriptCursor;
  const bool exists = ScriptExists(n);
  fuzz::Check(JumpToScript(n) == exists, "JumpToScript and ScriptExists disagree");
  if (!exists) fuzz::Check(gScriptCursor == before, "a refused jump moved the cursor");
  CheckCursor();
  SkipCommands(3);
  CheckCursor();
  SkipPastChar('#', 2);
  CheckCursor();
  SeekCpStart();
  CheckCursor();
  if (!SkipCommands(1 << 20)) fuzz::Check(gScriptCursor == gScriptBankEnd, "a failed skip stopped short of the end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetScriptBankState();
  const std::span<const uint8_t> file(data, size);
  const bool system = InstallScriptBank(ScriptBankSystem, file);
  const bool scenario = InstallScriptBank(ScriptBankScenario, file);
  fuzz::Check(system == scenario, "the two banks read one file differently");
  if (!system) {
    fuzz::Check(gSystemBank.bytes.empty() && gScenarioBank.bytes.empty(), "a refused bank was kept");
    return 0;
  }
  SelectScriptBank(ScriptBankSystem);
  CheckCursor();
  const int scripts = int(gSystemBank.offsets.size());
  for (int n : {0, 1, scripts - 1, scripts, scripts + 1, -1, 1 << 30}) WalkScript(n);

  // A call into every script the index names and back, from a cursor inside the system bank.
  for (int n : {0, scripts / 2, scripts - 1, scripts}) {
    SelectScriptBank(ScriptBankSystem);
    JumpToScript(0);
    const uint8_t* caller = gScriptCursor;
    const bool called = CallScenarioScript(n);
    CheckCursor();
    if (!called) continue;
    fuzz::Check(GetActiveScriptBank() == ScriptBankScenario, "a call left the system bank active");
    fuzz::Check(ReturnFromCalledScript(), "a saved call could not return");
    fuzz::Check(GetActiveScriptBank() == ScriptBankSystem && gScriptCursor == caller, "a call came back elsewhere");
  }

  // Replacing the active bank while a call is saved into it: the cursor must follow the new bank.
  SelectScriptBank(ScriptBankScenario);
  JumpToScript(scripts - 1);
  CallScenarioScript(0);
  InstallScriptBank(ScriptBankScenario, file);
  CheckCursor();
  ReturnFromCalledScript();
  CheckCursor();
  gQuitRequested = 0;
  return 0;
}
