// The two script banks held in memory, the one script cursor that every reader of script text moves,
// the interpreter's position in the active bank, the one-level call, and the name lists.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/state/script_position.h"

enum ScriptBankId : int32_t {
  ScriptBankSystem = 0,    // data02.odn, active at start-up
  ScriptBankScenario = 1,  // data03.odn
};

// One script archive, descrambled: an index of 16-byte records, then the script texts. Script n starts at
// its record's offset and runs on into script n + 1; nothing marks its end.
struct ScriptBank {
  std::vector<uint8_t> bytes;     // the whole archive
  size_t dataStart = 0;           // first byte after the end record
  std::vector<uint32_t> offsets;  // one per record before the end record, each within the texts
};

extern ScriptBank gSystemBank;
extern ScriptBank gScenarioBank;
// The active bank: its first byte, one past its last byte, and the read position. Every move of the
// cursor keeps it within [gScriptBankBase, gScriptBankEnd]; at the end a script has nothing more to run.
extern const uint8_t* gScriptBankBase;
extern const uint8_t* gScriptBankEnd;
extern const uint8_t* gScriptCursor;
extern uint8_t gActiveBank;  // ScriptBankId

// The interpreter's position, gScriptIndex, gStatementCount and gMessageIndex, is in
// engine/state/script_position.h.

// The call level: one caller only.
extern uint8_t gInCalledScript;
extern const uint8_t* gCallReturnCursor;  // null when no call is pending
// The caller's bank. The design returns to the system bank always; keeping the caller's bank means a
// call made from a scenario script comes back with its cursor inside the active bank.
extern uint8_t gCallReturnBank;
// The caller's gScriptIndex, gStatementCount, gMessageIndex, then the called script's number.
extern std::array<int32_t, 4> gCallReturn;

// Reads and descrambles data02.odn and data03.odn, then selects the system bank with the cursor on its
// first byte. A bank that is missing or unreadable (its index included) shows its error box and sets
// gQuitRequested; the result is then false.
bool LoadScriptBanks();
void FreeScriptBanks();
// Replaces one bank with the descrambled contents of an archive file's bytes; false, changing nothing,
// when the index is not sound. The loader's step for one file; tests install their banks with it.
bool InstallScriptBank(ScriptBankId id, std::span<const uint8_t> fileBytes);

// 0 selects the system bank, anything else the scenario bank; the cursor goes to the bank's first byte.
bool SelectScriptBank(int id);
ScriptBankId GetActiveScriptBank();
// True when script n of the active bank, or of bank id, has text to run.
bool ScriptExists(int n);
bool ScriptExistsInBank(int id, int n);
// Moves the cursor to the first byte of script n of the active bank. False, with the cursor left where
// it was, when the bank has no such script.
bool JumpToScript(int n);
// Moves the cursor just past the n-th next '%' (SkipCommands) or byte c (SkipPastChar); a cursor on
// the byte counts as the first. False when the bank ends first: the cursor then stays at the end.
bool SkipCommands(int n);
bool SkipPastChar(uint8_t c, int n);
// Sets the cursor; false, leaving it, when p is not a position of the active bank.
bool SetScriptCursor(const uint8_t* p);
// Moves the cursor to the '(' of the next statement named CP_Start; false when the bank ends first.
bool SeekCpStart();
// Enters scenario script n at its CP_Start, saving the caller's position. False, changing nothing,
// when the scenario bank has no script n; when no CP_Start follows, the script is entered at its start.
bool CallScenarioScript(int n);
// Puts the cursor (and the caller's bank) back where the call saved it; false when no call is saved.
bool ReturnFromCalledScript();
// The position just past `count` statements of script n of bank id, the active bank left as it is;
// null when the bank has no script n.
const uint8_t* StatementPositionInBank(int id, int n, int count);
// The name of the statement that runs after `count` statements of script n of bank id, as a load that
// seeks past them runs it next; empty when the bank has no script n or the bank ends first.
std::string_view StatementNameAfter(int id, int n, int count);
// The statements from the start of scenario script n through the CP_Start that CallScript enters it
// at (0 when none follows): what a called script's statement count leaves out.
int StatementsThroughCpStart(int n);

// The entry number of `name` in a name list (base + its 0-based line number), or -1 when it is not
// among the first 101 lines, the list is missing, or a line is too long to be a name.
int LookupListIndex(std::string_view name, std::string_view listFile, int base);

// The banks, cursor and call level as before a run (no bank loaded).
void ResetScriptBankState();
