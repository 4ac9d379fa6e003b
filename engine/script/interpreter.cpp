#include "engine/script/interpreter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/tick_budget.h"
#include "platform/costly_steps.h"

namespace {

int32_t gStatementsThisTick = 0;
// From the budget's last reset; before the first there is no tick to have spent.
std::optional<TickTimeBudget> gTickTime;
int32_t gStatementNesting = 0;

struct NestingGuard {
  NestingGuard() { ++gStatementNesting; }
  ~NestingGuard() { --gStatementNesting; }
};

std::map<std::string, std::function<int(const ScriptCommand&)>, std::less<>> gTestCommands;

const uint8_t* Find(const uint8_t* p, const uint8_t* end, uint8_t c) {
  while (p < end && *p != c) ++p;
  return p;
}

bool AtEnd(const uint8_t*& cursor, const uint8_t* end) {
  cursor = end;
  return false;
}

}  // namespace

bool ParseStatementAt(const uint8_t*& cursor, const uint8_t* end, ScriptCommand& command, StatementSigns signs,
                      StatementStrings quotes) {
  const uint8_t* p = Find(cursor, end, '%');
  if (p == end) return AtEnd(cursor, end);
  const uint8_t* nameStart = ++p;
  p = Find(p, end, '(');
  if (p == end) return AtEnd(cursor, end);
  const size_t nameLength = size_t(p - nameStart);
  const size_t keptName = std::min(nameLength, size_t(ScriptCommand::kNameLimit));
  std::copy(nameStart, nameStart + keptName, command.name.begin());
  command.name[keptName] = 0;
  command.nameLength = uint32_t(nameLength <= ScriptCommand::kNameLimit ? nameLength : ScriptCommand::kNameLimit + 1);
  for (auto& text : command.s) text[0] = 0;

  // Unsigned slots: long digit runs wrap as the original's 32-bit registers did.
  std::array<uint32_t, 10> slots{};
  size_t slot = 0;
  bool negative = false;
  size_t strings = 0;
  for (;; ++p) {
    if (p == end) return AtEnd(cursor, end);
    const uint8_t b = *p;
    if (b == ';') break;
    if (b >= '0' && b <= '9') {
      if (slot < slots.size()) slots[slot] = slots[slot] * 10u + uint32_t(b - '0');
    } else if (b == ',') {
      if (slot < slots.size()) {
        if (negative) slots[slot] = 0u - slots[slot];
        ++slot;
      }
      negative = false;
    } else if (b == '-' && signs == StatementSigns::Minus) {
      if (slot < slots.size()) ++slot;
      negative = true;
    } else if (b == '"' && quotes == StatementStrings::Quoted) {
      const uint8_t* text = p + 1;
      const uint8_t* close = Find(text, end, '"');
      // The byte after the closing quote is passed over unread, so it must exist too.
      if (close == end || close + 1 == end) return AtEnd(cursor, end);
      if (strings < command.s.size()) {
        const size_t kept = std::min(size_t(close - text), command.s[0].size() - 1);
        std::copy(text, text + kept, command.s[strings].begin());
        command.s[strings][kept] = 0;
      }
      ++strings;
      p = close + 1;
    }
  }
  cursor = p;
  for (size_t i = 0; i < slots.size(); ++i) command.n[i] = int32_t(slots[i]);
  return true;
}

bool ParseScriptStatement(ScriptCommand& command, StatementSigns signs) {
  return ParseStatementAt(gScriptCursor, gScriptBankEnd, command, signs, StatementStrings::Quoted);
}

CommandHandler FindScriptCommand(std::string_view name) {
  static const std::unordered_map<std::string_view, CommandHandler> kByName = [] {
    std::unordered_map<std::string_view, CommandHandler> map;
    for (const CommandEntry& entry : ScriptCommandTable()) map.emplace(entry.name, entry.run);
    return map;
  }();
  const auto it = kByName.find(name);
  return it == kByName.end() ? nullptr : it->second;
}

int RunScriptCommand() {
  if (gStatementsThisTick >= kStatementBudget) return CommandResultYield;
  // A refused call spends budget too, so a command looping over statements ends with the tick; the
  // screens' own modes spend it as well, or a skip loop that entered one would go on for ever.
  ++gStatementsThisTick;
  const int mode = gGameMode;
  if (mode >= GameModeSettings && mode <= GameModeLoadScreen) return CommandResultContinue;
  if (gStatementNesting >= kStatementNestingLimit) return CommandResultYield;
  const NestingGuard nesting;
  ScriptCommand command;
  // At the bank's end the script has stopped; nothing is counted, and the engine goes on.
  if (!ParseScriptStatement(command)) return CommandResultYield;
  platform::NoteCostlyStep(platform::CostlyStep::Statement);
  gStatementCount = WrapAdd(gStatementCount, 1);
  if (command.NameCut()) return CommandResultYield;
  if (!gTestCommands.empty()) {
    const auto it = gTestCommands.find(command.Name());
    if (it != gTestCommands.end()) return it->second(command);
  }
  const CommandHandler run = FindScriptCommand(command.Name());
  return run != nullptr ? run(command) : CommandResultYield;
}

void ResetStatementBudget() {
  gStatementsThisTick = 0;
  gTickTime.emplace();
}

bool StatementBudgetLeft() {
  return gStatementsThisTick < kStatementBudget && !(gTickTime && gTickTime->Spent());
}

void SetTestCommand(std::string_view name, std::function<int(const ScriptCommand&)> run) {
  gTestCommands[std::string(name)] = std::move(run);
}

void ClearTestCommands() { gTestCommands.clear(); }
