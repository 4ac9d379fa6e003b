/*
 * Keeps the script's flags, counters and long counters and carries out the commands that set,
 * combine and test them. An index taken from a script is checked against its table, so a bad one
 * is dropped on writing and reads as 0. Results reach the tables as 64-bit values: StoreCounter
 * keeps the low 8 bits and StoreLongCounter the low 32, so a command that should stop at a limit
 * bounds its result first. Test commands change no variable but move the script cursor through
 * Branch.
 */
#include "engine/script/variables.h"

#include <algorithm>
#include <cmath>

#include "engine/core/settings_files.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_bank.h"
#include "platform/random.h"

std::array<uint8_t, kFlagCount> gFlags{};
std::array<uint8_t, kCounterCount> gCounters{};
std::array<int32_t, kLongCounterCount> gLongCounters{};

namespace {

// The lower bound matters because callers then cast to size_t, where -1 would become a huge index.
bool InRange(int i, int count) { return i >= 0 && i < count; }

void SetFlagValue(int i, uint8_t v) {
  if (InRange(i, kFlagCount)) gFlags[size_t(i)] = v;
}

// Page and flag are checked separately, so flag 1024 of page 0 cannot land in page 1.
void SetOmakeValue(int page, int i, uint8_t v) {
  if (InRange(page, kOmakePages) && InRange(i, kOmakeFlagsPerPage)) gOmakeFlags[size_t(page)][size_t(i)] = v;
}

// Does not stop at the limits: 300 is kept as 44 and -5 as 251.
void StoreCounter(int i, int64_t v) {
  if (InRange(i, kCounterCount)) gCounters[size_t(i)] = uint8_t(v);  // modulo 256
}

// Long-counter results are worked out in 64 bits and kept as their low 32, which is what the original's
// wrap-around gave, without signed overflow (INT_MIN / -1 included).
void StoreLongCounter(int i, int64_t v) {
  if (InRange(i, kLongCounterCount)) gLongCounters[size_t(i)] = int32_t(uint32_t(uint64_t(v)));
}

// Division by zero gives 0, and a fraction is cut toward zero (-500 / 200 is -2). The operands
// come from values of at most 32 bits, so the 64-bit quotient cannot overflow.
int64_t Quotient(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

// The Sub*Count commands' operator code: 0 adds, 1 subtracts, 2 multiplies, anything else divides.
int64_t Arithmetic(int op, int64_t a, int64_t b) {
  switch (op) {
    case 0: return b + a;
    case 1: return a - b;
    case 2: return b * a;
    default: return Quotient(a, b);
  }
}

// rand() x range / 32767 + base, cut toward zero; the product in 64 bits so a large range cannot overflow.
int64_t RandomValue(int32_t base, int32_t range) {
  // A draw of 16384 with base 5 and range 1000 gives 500.02 + 5, cut to 505. A byte counter then
  // keeps 249 of it.
  const double r = double(int64_t(platform::Rand()) * int64_t(range)) / 32767.0 + double(base);
  return int64_t(std::trunc(r));
}

int CountOmakeFlags(int page, int from, int to) {
  if (!InRange(page, kOmakePages)) return 0;
  int count = 0;
  // Both ends count. The range is clipped to the page, so 1000 to 5000 looks at 1000 to 1023, and
  // a reversed range counts nothing.
  for (int k = std::max(from, 0); k <= std::min(to, kOmakeFlagsPerPage - 1); ++k) count += OmakeFlagSet(page, k);
  return count;
}

// A true test goes on after the next branch marker, a false one after the marker beyond it.
int Branch(bool result) {
  SkipPastChar(BranchMarker, result ? 1 : 2);
  return CommandResultContinue;
}

}  // namespace

bool FlagSet(int i) { return InRange(i, kFlagCount) && gFlags[size_t(i)] == 1; }

int CounterValue(int i) { return InRange(i, kCounterCount) ? gCounters[size_t(i)] : 0; }

int32_t LongCounterValue(int i) { return InRange(i, kLongCounterCount) ? gLongCounters[size_t(i)] : 0; }

bool OmakeFlagSet(int page, int i) {
  return InRange(page, kOmakePages) && InRange(i, kOmakeFlagsPerPage) && gOmakeFlags[size_t(page)][size_t(i)] == 1;
}

// Both bounds are needed before the flat index is formed: page 1024 of script 0 would otherwise be
// page 0 of script 1.
bool ReadMarkSet(int script, int page) {
  return InRange(script, kReadMarkScripts) && InRange(page, kReadMarkPages) &&
         gReadMarks[size_t(script) * kReadMarkPages + size_t(page)] == 1;
}

void SetReadMark(int script, int page) {
  if (InRange(script, kReadMarkScripts) && InRange(page, kReadMarkPages))
    gReadMarks[size_t(script) * kReadMarkPages + size_t(page)] = 1;
}

bool IsCurrentPageRead() { return ReadMarkSet(gScriptIndex, gMessageIndex); }

// Also clears the unlock flags and read marks, which are not defined here. gModeFlag is left
// alone.
void ResetGameVariables() {
  gFlags.fill(0);
  gCounters.fill(0);
  gLongCounters.fill(0);
  for (auto& page : gOmakeFlags) page.fill(0);
  gReadMarks.fill(0);
}

int CmdSetFlag(const ScriptCommand& c) {
  SetFlagValue(c.n[0], 1);
  return CommandResultContinue;
}

int CmdEraseFlag(const ScriptCommand& c) {
  SetFlagValue(c.n[0], 0);
  return CommandResultContinue;
}

int CmdSetOmake(const ScriptCommand& c) {
  SetOmakeValue(c.n[0], c.n[1], 1);
  return CommandResultContinue;
}

int CmdEraseOmake(const ScriptCommand& c) {
  SetOmakeValue(c.n[0], c.n[1], 0);
  return CommandResultContinue;
}

int CmdSetCount(const ScriptCommand& c) {
  StoreCounter(c.n[0], c.n[1]);
  return CommandResultContinue;
}

// A sum above 255 stops at 255; a negative one wraps (5 + -10 gives 251), as the byte arithmetic did.
int CmdAddCount(const ScriptCommand& c) {
  const int64_t s = int64_t(CounterValue(c.n[0])) + c.n[1];
  StoreCounter(c.n[0], s > 255 ? 255 : s);
  return CommandResultContinue;
}

// Subtracts, the name notwithstanding; below 0 stops at 0.
int CmdSumCount(const ScriptCommand& c) {
  // Only the lower end is bounded: taking -300 from 5 gives 305, which is kept as 49.
  const int64_t s = int64_t(CounterValue(c.n[0])) - c.n[1];
  StoreCounter(c.n[0], s < 0 ? 0 : s);
  return CommandResultContinue;
}

int CmdRandCount(const ScriptCommand& c) {
  StoreCounter(c.n[0], RandomValue(c.n[1], c.n[2]));
  return CommandResultContinue;
}

int CmdSubCount(const ScriptCommand& c) {
  const int64_t a = CounterValue(c.n[1]), b = CounterValue(c.n[2]);
  const int64_t r = Arithmetic(c.n[3], a, b);
  // Bounded at both ends, unlike a plain store: 3 - 5 gives 0 and 20 x 20 gives 255.
  StoreCounter(c.n[0], std::clamp<int64_t>(r, 0, 255));
  return CommandResultContinue;
}

// A share below 1 % that is not 0 shows as 1; above 255 % it wraps (300 gives 44), as the byte did.
int CmdGetAverage(const ScriptCommand& c) {
  const int64_t a = CounterValue(c.n[1]);
  // A zero divisor also gives 0 here, so a positive count over zero ends up as 1 through the next
  // line.
  int64_t r = Quotient(a * 100, CounterValue(c.n[2]));
  if (a > 0 && r == 0) r = 1;
  StoreCounter(c.n[0], r);
  return CommandResultContinue;
}

int CmdGetOmakePlus(const ScriptCommand& c) {
  // The target is the second argument, after the page. A count of 256 set flags would wrap to 0.
  StoreCounter(c.n[1], CountOmakeFlags(c.n[0], c.n[2], c.n[3]));
  return CommandResultContinue;
}

int CmdSetLCount(const ScriptCommand& c) {
  StoreLongCounter(c.n[0], c.n[1]);
  return CommandResultContinue;
}

int CmdAddLCount(const ScriptCommand& c) {
  StoreLongCounter(c.n[0], int64_t(LongCounterValue(c.n[0])) + c.n[1]);
  return CommandResultContinue;
}

int CmdSumLCount(const ScriptCommand& c) {
  StoreLongCounter(c.n[0], int64_t(LongCounterValue(c.n[0])) - c.n[1]);
  return CommandResultContinue;
}

int CmdRandLCount(const ScriptCommand& c) {
  StoreLongCounter(c.n[0], RandomValue(c.n[1], c.n[2]));
  return CommandResultContinue;
}

int CmdSubLCount(const ScriptCommand& c) {
  const int64_t a = LongCounterValue(c.n[1]), b = LongCounterValue(c.n[2]);
  const int64_t r = Arithmetic(c.n[3], a, b);
  StoreLongCounter(c.n[0], r);
  return CommandResultContinue;
}

int CmdSubCountPlus(const ScriptCommand& c) {
  // The left operand is a long counter and the right one a byte counter; the result goes to a long
  // counter.
  const int64_t a = LongCounterValue(c.n[1]), b = CounterValue(c.n[2]);
  const int64_t r = Arithmetic(c.n[3], a, b);
  StoreLongCounter(c.n[0], r);
  return CommandResultYield;
}

int CmdGetLAverage(const ScriptCommand& c) {
  const int32_t a = LongCounterValue(c.n[1]);
  // The product wraps at 32 bits before the division, as it did in the original.
  const int32_t hundredfold = int32_t(uint32_t(a) * 100u);
  int64_t r = Quotient(hundredfold, LongCounterValue(c.n[2]));
  if (a > 0 && r == 0) r = 1;
  StoreLongCounter(c.n[0], r);
  return CommandResultContinue;
}

int CmdGetLOmakePlus(const ScriptCommand& c) {
  StoreLongCounter(c.n[1], CountOmakeFlags(c.n[0], c.n[2], c.n[3]));
  return CommandResultContinue;
}

// The list commands end their list at the first argument that is 0 or negative.
int CmdGetFlag(const ScriptCommand& c) {
  // An empty list passes, and flag 0 cannot be tested because a 0 ends the list.
  bool all = true;
  for (int32_t f : c.n) {
    if (f <= 0) break;
    all = all && FlagSet(f);
  }
  return Branch(all);
}

int CmdCheckFlag(const ScriptCommand& c) {
  // An empty list fails, the opposite of CmdGetFlag.
  bool any = false;
  for (int32_t f : c.n) {
    if (f <= 0) break;
    any = any || FlagSet(f);
  }
  return Branch(any);
}

int CmdGetOmake(const ScriptCommand& c) {
  bool all = true;
  // Starts at 1 because argument 0 is the page, which may itself be 0.
  for (size_t i = 1; i < c.n.size(); ++i) {
    if (c.n[i] <= 0) break;
    all = all && OmakeFlagSet(c.n[0], c.n[i]);
  }
  return Branch(all);
}

int CmdGetCount(const ScriptCommand& c) { return Branch(CounterValue(c.n[0]) >= c.n[1]); }

// A counter outside the table reads as 0, so comparing it with 0 is true.
int CmdCheckCount(const ScriptCommand& c) { return Branch(CounterValue(c.n[0]) == c.n[1]); }

int CmdComCount(const ScriptCommand& c) { return Branch(CounterValue(c.n[0]) >= CounterValue(c.n[1])); }

int CmdCheckLCount(const ScriptCommand& c) { return Branch(LongCounterValue(c.n[0]) == c.n[1]); }

int CmdGetModeFlag(const ScriptCommand&) {
  // The cursor moves as for the other tests, but Branch's result is dropped and the command
  // yields, so the chosen case runs after the yield.
  Branch(gModeFlag != 0);
  return CommandResultYield;
}
