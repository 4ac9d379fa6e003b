// The main script interpreter: statement syntax, the parsed command, dispatch by name and the results.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// What RunScriptCommand tells its caller.
enum CommandResult : int32_t {
  CommandResultYield = 0,     // nothing more in this frame
  CommandResultContinue = 1,  // the next statement may run at once
  CommandResultStopSkip = 2,  // skipping stops here
  CommandResultPageEnd = 3,   // the page may end at once with a click
};

// The byte between statements that the tests and choices count to branch.
inline constexpr uint8_t BranchMarker = '#';

// One statement as parsed: rebuilt by every call, so a nested statement never disturbs its caller's.
struct ScriptCommand {
  static constexpr uint32_t kNameLimit = 63;  // a longer name is cut and can match no command
  std::array<char, kNameLimit + 1> name{};
  uint32_t nameLength = 0;  // kNameLimit + 1 when the name was cut
  std::array<int32_t, 10> n{};
  std::array<std::array<char, 200>, 6> s{};

  std::string_view Name() const { return {name.data(), nameLength <= kNameLimit ? nameLength : 0}; }
  bool NameCut() const { return nameLength > kNameLimit; }
  std::string_view Str(int i) const { return s[size_t(i)].data(); }
};

using CommandHandler = int (*)(const ScriptCommand& command);
// A command of the Ctrl fast-forward's subset, carried out in its final state at once; it returns a
// result of RunSkipCommand (skip_interpreter.h).
using SkipHandler = int (*)(const ScriptCommand& command);
inline constexpr SkipHandler NotInSkipSubset = nullptr;  // the fast-forward passes over the command
inline constexpr CommandHandler NotInNormalPlay = nullptr;  // normal play passes over the name

// Inside the fast-forward a background picture is decoded only when a statement that may use it comes
// (skip_interpreter.cpp); a command that neither reads nor writes the background leaves it pending.
enum SkipBackground : uint8_t {
  SkipBackgroundDecoded,
  SkipBackgroundLeftPending,
};

// One row of the command table: the name, the handler of normal play, the handler of the fast-forward
// and what that leaves pending. Every row names its skip handler or NotInSkipSubset.
struct CommandEntry {
  std::string_view name;
  CommandHandler run;
  SkipHandler skip;
  SkipBackground background = SkipBackgroundDecoded;
};

// The command table (command_table.cpp): every command of the built groups, by exact name.
std::span<const CommandEntry> ScriptCommandTable();
// The rows of the two statements that only the fast-forward knows (GetMultiFlag, EraseTelopMode);
// their handler of normal play is NotInNormalPlay.
std::span<const CommandEntry> SkipOnlyCommandTable();
// The handler of a name, or null when the name is no command (case-sensitive, byte for byte).
CommandHandler FindScriptCommand(std::string_view name);

// Runs one statement at the script cursor.
int RunScriptCommand();
// Steps 2 to 4 of RunScriptCommand: finds the next statement, reads its name and arguments into
// `command` (slots a statement does not reach read 0 and "") and leaves the cursor on its ';'. False,
// with the cursor at the bank's end, when the bank ends before the ';'.
// The skip interpreter reads the same syntax without the minus sign: there a '-' is passed over like
// any other byte, so "5-3" is 53 and "-5" is 5.
enum class StatementSigns { Minus, None };
bool ParseScriptStatement(ScriptCommand& command, StatementSigns signs = StatementSigns::Minus);
// The viewer's scan reads the numbers alone: there a double quote is a byte like any other, and a
// string's digits count.
enum class StatementStrings { Quoted, AsBytes };
// ParseScriptStatement over any text of the bank: reads the statement at `cursor` and leaves `cursor`
// on its ';', or at `end` (and false) when the text ends before the ';'.
bool ParseStatementAt(const uint8_t*& cursor, const uint8_t* end, ScriptCommand& command, StatementSigns signs,
                      StatementStrings quotes);

// Statements one frame tick may run, for every caller together: a script that jumps to itself (or a
// command that runs statements) yields when they are spent instead of holding the engine. The script
// step starts each tick with a full budget. Far more than a page needs; at 100,000 a loop of picture
// changes held every tick for seconds.
inline constexpr int32_t kStatementBudget = 2'000;
// Statements run from inside a command (ReadScript reading a ReadScript that jumps back) nest at most
// this deep; a deeper one yields, so a script cannot exhaust the stack.
inline constexpr int32_t kStatementNestingLimit = 32;
void ResetStatementBudget();
// Whether statements run from inside a command (ReadScript, a movie script's block) may go on: the
// tick has spent neither its statements nor its time (kTickTimeBudgetMs since the budget was reset).
// A ReadScript loop of picture changes thus gives the tick up after a few pictures; by statements
// alone it decoded hundreds of them in every tick.
bool StatementBudgetLeft();

// Tests put stub commands in front of the table; a stub shadows a table command of the same name.
void SetTestCommand(std::string_view name, std::function<int(const ScriptCommand&)> run);
void ClearTestCommands();

// 32-bit sums as the original's registers gave them, without signed overflow.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
