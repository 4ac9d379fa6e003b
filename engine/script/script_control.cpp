#include "engine/script/script_control.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "engine/core/layers.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/text.h"

std::array<char, 48> gSceneTitle{};

namespace {

// The page a script leaves is read once the player has seen it in text play.
void MarkPageLeft() {
  if (gActiveBank == ScriptBankScenario && gGameMode == GameModeText) SetReadMark(gScriptIndex, gMessageIndex);
}

void EnterScript(int n) {
  gStatementCount = 0;
  gMessageIndex = 0;
  gScriptIndex = n;
  JumpToScript(n);
}

// One statement as SetScriptPos scans it: its '%', its name up to '('; the cursor ends on the '('.
// False when the bank ends first.
bool ScanStatementName(std::string_view& name) {
  const uint8_t* percent = std::find(gScriptCursor, gScriptBankEnd, uint8_t('%'));
  if (percent == gScriptBankEnd) return false;
  const uint8_t* paren = std::find(percent + 1, gScriptBankEnd, uint8_t('('));
  if (paren == gScriptBankEnd) return false;
  name = std::string_view(reinterpret_cast<const char*>(percent + 1), size_t(paren - percent - 1));
  gScriptCursor = paren;
  return true;
}

}  // namespace

// A script number the bank does not have leaves everything as it was: the script goes on after the
// statement, and the position stays consistent for a save.
int CmdLoadScript(const ScriptCommand& c) {
  if (!ScriptExists(c.n[0])) return CommandResultYield;
  MarkPageLeft();
  EnterScript(c.n[0]);
  return CommandResultYield;
}

int CmdLoadAdvScript(const ScriptCommand& c) {
  if (!ScriptExistsInBank(ScriptBankScenario, c.n[0])) return CommandResultYield;
  gBacklog.fill(MessageRecord{});
  SelectScriptBank(ScriptBankScenario);
  EnterScript(c.n[0]);
  return CommandResultYield;
}

int CmdLoadSysScript(const ScriptCommand& c) {
  if (!ScriptExistsInBank(ScriptBankSystem, c.n[0])) return CommandResultContinue;
  MarkPageLeft();
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeSceneChange;
  EnterScript(c.n[0]);
  return CommandResultContinue;
}

// A negative count would lower gStatementCount without moving the cursor and break the save's re-seek.
int CmdSkipScript(const ScriptCommand& c) {
  const int n = std::max(c.n[0], 0);
  SkipCommands(n);
  gStatementCount = WrapAdd(gStatementCount, n);
  return CommandResultYield;
}

// Every SetScriptPos statement is a numbered label as well as a jump. When the bank has fewer labels
// after the script's start than asked for, the script restarts from its start.
int CmdSetScriptPos(const ScriptCommand& c) {
  if (!ScriptExists(gScriptIndex)) return CommandResultContinue;
  gStatementCount = 0;
  JumpToScript(gScriptIndex);
  const uint8_t* start = gScriptCursor;
  int32_t count = 0;
  for (int label = 0; label < c.n[0];) {
    std::string_view name;
    if (!ScanStatementName(name)) {
      gScriptCursor = start;
      return CommandResultContinue;
    }
    count = WrapAdd(count, 1);
    if (name == "SetScriptPos") ++label;
  }
  gStatementCount = count;
  return CommandResultContinue;
}

int CmdCallScript(const ScriptCommand& c) {
  CallScenarioScript(c.n[0]);
  return CommandResultContinue;
}

int CmdCP_End(const ScriptCommand&) {
  if (gGameMode != GameModeTextReplay || !gInCalledScript) return CommandResultYield;
  if (!ReturnFromCalledScript()) return CommandResultYield;
  gInCalledScript = 0;
  gScriptIndex = gCallReturn[0];
  gStatementCount = gCallReturn[1];
  gMessageIndex = gCallReturn[2];
  return CommandResultYield;
}

int CmdReleaseScript(const ScriptCommand&) {
  gInCalledScript = 0;
  return CommandResultYield;
}

// The statements run under the lock so that the frame shows their changes together. The script then
// waits only when one of them started something that will let it go on (an effect, a click wait, a
// mode of its own); with nothing started, clearing gScriptReady would stop play for good.
namespace {

// Text play (0, 1, 22) and the scene change that LoadSysScript enters have no handler that sets
// gScriptReady again; every other mode a script enters is a wait or a screen that releases it.
bool ModeReleasesScript(int32_t mode) {
  return mode != GameModeText && mode != GameModeTextReplay && mode != GameModeTextAlt && mode != GameModeSceneChange;
}

}  // namespace

// The script waits only when its statements left something that will release it: a cleared ready flag
// with nothing to set it again would stop play for good.
int CmdReadScript(const ScriptCommand& c) {
  std::lock_guard lock(gEngineLock);
  const int32_t mode = gGameMode;
  for (int i = 0; i < c.n[0] && StatementBudgetLeft(); ++i) RunScriptCommand();
  if (gActiveLayer != 0 || gClickWait > 0 || (gGameMode != mode && ModeReleasesScript(gGameMode))) gScriptReady = 0;
  return CommandResultYield;
}

// At most 47 bytes, cut before a two-byte character that would not fit whole.
int CmdSetTitle(const ScriptCommand& c) {
  const std::string_view title = c.Str(0);
  const size_t length = platform::SjisCutLength(title, gSceneTitle.size() - 1, platform::LoneLeadByte::Keep);
  gSceneTitle.fill(0);
  std::copy_n(title.begin(), length, gSceneTitle.begin());
  return CommandResultContinue;
}

void ResetScriptControlState() { gSceneTitle.fill(0); }
