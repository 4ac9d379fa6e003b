/*
 * Runs the variable commands as script text on a headless platform and compares the tables they
 * leave with expected ones. The setter and branch tests go through lists of cases, and each case
 * starts from a reset state, so it sees only what its own setup planted. Branch cases place Mark
 * commands behind two markers, and the log tells which way the test went. The random test learns
 * the coming draw from a seed and then sets the same seed again, so the expected values are exact.
 */
#include "engine/script/variables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/settings_files.h"
#include "engine/script/script_fixture_for_tests.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

// gModeFlag is cleared by hand beside the script reset, both before and after each test, so
// GetModeFlag cases leave nothing behind.
class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallHeadless();
    ResetScriptTestState();
    gModeFlag = 0;
  }
  void TearDown() override {
    ResetScriptTestState();
    gModeFlag = 0;
  }

  // Runs every statement of the text as script 0; returns the result of the last.
  static int Run(const std::string& statements) {
    InstallBankSource(ScriptBankSystem, "@script 0\n" + statements + "\n");
    SelectScriptBank(ScriptBankSystem);
    // The result when the text holds no statement.
    int result = -1;
    while (true) {
      ScriptCommand probe;
      // Parsing moves the cursor, so the place is kept and restored: the probe only asks whether a
      // statement is left, and RunScriptCommand then parses the same one again.
      const uint8_t* at = gScriptCursor;
      if (!ParseScriptStatement(probe)) break;
      gScriptCursor = at;
      result = RunScriptCommand();
    }
    return result;
  }
};

// One case: setup plants values, the statements run, and check looks at the tables. Run is static,
// so a check without captures can call it for a further statement.
struct SetterCase {
  const char* name;
  std::function<void()> setup;
  std::string statements;
  std::function<void()> check;
};

// Builds the whole table with zeros elsewhere, so comparing against it also proves that no other
// counter changed.
std::array<uint8_t, kCounterCount> Counters(std::initializer_list<std::pair<int, int>> values) {
  std::array<uint8_t, kCounterCount> c{};
  for (auto [i, v] : values) c[size_t(i)] = uint8_t(v);
  return c;
}

std::array<int32_t, kLongCounterCount> Longs(std::initializer_list<std::pair<int, int32_t>> values) {
  std::array<int32_t, kLongCounterCount> l{};
  for (auto [i, v] : values) l[size_t(i)] = v;
  return l;
}

// Replaces the whole table: counters not listed become 0.
void SetCounters(std::initializer_list<std::pair<int, int>> values) { gCounters = Counters(values); }
void SetLongs(std::initializer_list<std::pair<int, int32_t>> values) { gLongCounters = Longs(values); }

TEST_F(VariablesTest, SettersCombineAndBoundTheirTables) {
  const auto none = [] {};
  // In these texts a minus sign also separates arguments: (3-10,) means 3 and -10.
  const SetterCase kCases[] = {
      {"SetFlag and EraseFlag", none, "%SetFlag(5);%SetFlag(99);%SetFlag(0);%EraseFlag(0);",
       [] {
         EXPECT_EQ(gFlags[5], 1);
         EXPECT_EQ(gFlags[99], 1);
         EXPECT_EQ(gFlags[0], 0);
       }},
      {"flags outside 0..99 are ignored", none, "%SetFlag(100);%SetFlag(4294967295);%SetFlag(2147483648);",
       [] { EXPECT_EQ(gFlags, decltype(gFlags){}); }},
      {"SetOmake within and outside the pages", none,
       "%SetOmake(1,1023);%SetOmake(3,0);%SetOmake(0,1024);%SetOmake(2,5);%EraseOmake(2,5);",
       [] {
         // 1023 is the last flag of a page, while flag 1024 of page 0 must leave that page empty.
         EXPECT_EQ(gOmakeFlags[1][1023], 1);
         EXPECT_EQ(std::count(gOmakeFlags[0].begin(), gOmakeFlags[0].end(), 1), 0);
         EXPECT_EQ(gOmakeFlags[2][5], 0);
       }},
      {"SetCount keeps the low byte", none, "%SetCount(3,300);", [] { EXPECT_EQ(gCounters, Counters({{3, 44}})); }},
      {"AddCount 200 twice", none, "%AddCount(3,200);",
       [] {
         EXPECT_EQ(gCounters[3], 200);
         // The second addition runs inside the check so that the value between the two can be
         // seen: 200 first, then 400 stopped at 255.
         Run("%AddCount(3,200);");
         EXPECT_EQ(gCounters[3], 255);
       }},
      {"AddCount with a negative value wraps", [] { SetCounters({{3, 5}}); }, "%AddCount(3-10,);",
       [] { EXPECT_EQ(gCounters[3], 251); }},
      {"SumCount subtracts and stops at 0", [] { SetCounters({{3, 5}, {4, 5}}); }, "%SumCount(3,10);%SumCount(4,2);",
       [] { EXPECT_EQ(gCounters, Counters({{3, 0}, {4, 3}})); }},
      {"SubCount ops", [] { SetCounters({{1, 3}, {2, 5}, {5, 20}, {6, 20}, {7, 200}, {8, 7}, {9, 2}}); },
       "%SubCount(10,1,2,1);%SubCount(11,5,6,2);%SubCount(12,7,7,0);%SubCount(13,8,9,3);%SubCount(14,8,0,3);",
       [] {
         EXPECT_EQ(gCounters[10], 0);    // 3 - 5 stops at 0
         EXPECT_EQ(gCounters[11], 255);  // 400 stops at 255
         EXPECT_EQ(gCounters[12], 255);
         // 7 / 2 is cut to 3.
         EXPECT_EQ(gCounters[13], 3);
         EXPECT_EQ(gCounters[14], 0);  // by zero
       }},
      {"GetAverage", [] { SetCounters({{1, 1}, {2, 200}, {3, 0}, {4, 3}, {5, 1}}); },
       "%GetAverage(10,1,2);%GetAverage(11,3,2);%GetAverage(12,4,5);%GetAverage(13,4,3);%GetAverage(14,3,3);",
       [] {
         EXPECT_EQ(gCounters[10], 1);   // 0.5 % shows as 1
         EXPECT_EQ(gCounters[11], 0);
         EXPECT_EQ(gCounters[12], 44);  // 300 % wraps
         EXPECT_EQ(gCounters[13], 1);   // by zero gives 0, then the share rule
         EXPECT_EQ(gCounters[14], 0);
       }},
      {"GetOmake+ counts set flags only, within the page",
       [] {
         // Of flags 10 to 12 only 10 and 12 count, since 11 is overwritten with 2. The range 1000
         // to 5000 finds 1023 alone; the reversed range and page 7 find none.
         for (int k : {9, 10, 11, 12, 13, 1023}) gOmakeFlags[1][size_t(k)] = 1;
         gOmakeFlags[1][11] = 2;  // not set
       },
       "%GetOmake+(1,4,10,12);%GetOmake+(1,5,1000,5000);%GetOmake+(1,6,12,10);%GetOmake+(7,7,0,1023);",
       [] { EXPECT_EQ(gCounters, Counters({{4, 2}, {5, 1}})); }},
      {"counters outside 0..99 are neither written nor read",
       [] { SetCounters({{0, 9}}); },
       "%SetCount(100,1);%AddCount(4294967295,9);%SubCount(150,0,0,0);%SubCount(1,150,151,0);%GetAverage(2,0,200);",
       // The last reads counter 200 as 0: 9 by zero gives 0, which the share rule shows as 1.
       [] { EXPECT_EQ(gCounters, Counters({{0, 9}, {2, 1}})); }},
      {"long counters", [] { SetLongs({{0, INT32_MAX}, {1, INT32_MIN}}); },
       "%SetLCount(2-5,);%AddLCount(0,1);%SumLCount(1,1);",
       [] { EXPECT_EQ(gLongCounters, Longs({{0, INT32_MIN}, {1, INT32_MAX}, {2, -5}})); }},
      {"SubLCount in 64 bits, kept as 32", [] { SetLongs({{0, INT32_MIN}, {1, -1}, {2, 65536}, {3, 7}}); },
       "%SubLCount(4,0,1,3);%SubLCount(5,2,2,2);%SubLCount(6,3,8,3);%SubLCount(7,3,1,1);%SubLCount(8,0,1,0);",
       [] {
         // The quotient is 2^31, whose low 32 bits read as INT32_MIN again.
         EXPECT_EQ(gLongCounters[4], INT32_MIN);  // INT_MIN / -1
         EXPECT_EQ(gLongCounters[5], 0);          // 2^32 wraps
         EXPECT_EQ(gLongCounters[6], 0);          // by zero
         // 7 - (-1).
         EXPECT_EQ(gLongCounters[7], 8);
         // INT32_MIN + (-1) wraps to the top.
         EXPECT_EQ(gLongCounters[8], INT32_MAX);
       }},
      {"SubCount+ mixes a counter into a long counter", [] { SetLongs({{0, 10}}); SetCounters({{1, 3}}); },
       "%SubCount+(2,0,1,1);%SubCount+(3,0,1,2);%SubCount+(4,0,1,3);%SubCount+(5,0,2,3);%SubCount+(6,0,1,0);",
       [] { EXPECT_EQ(gLongCounters, Longs({{0, 10}, {2, 7}, {3, 30}, {4, 3}, {5, 0}, {6, 13}})); }},
      {"GetLAverage", [] { SetLongs({{0, 1}, {1, 200}, {2, 30000000}, {3, 1}, {4, -5}}); },
       "%GetLAverage(5,0,1);%GetLAverage(6,2,3);%GetLAverage(7,0,9);%GetLAverage(8,4,1);",
       [] {
         // 1 x 100 / 200 is cut to 0 and then raised to 1.
         EXPECT_EQ(gLongCounters[5], 1);
         EXPECT_EQ(gLongCounters[6], int32_t(uint32_t(3000000000u)));  // the product wraps at 32 bits
         EXPECT_EQ(gLongCounters[7], 1);                                 // by zero gives 0, then the share rule
         // -500 / 200 is cut toward zero, and only a positive count has its 0 raised to 1.
         EXPECT_EQ(gLongCounters[8], -2);
       }},
      {"GetLOmake+", [] { for (int k = 10; k <= 12; ++k) gOmakeFlags[1][size_t(k)] = 1; },
       "%SetLCount(5,9);%GetLOmake+(1,4,10,12);%GetLOmake+(1,5,12,10);",
       [] { EXPECT_EQ(gLongCounters, Longs({{4, 3}})); }},
      {"long counters outside 0..9", [] { SetLongs({{0, 4}}); }, "%SetLCount(10,1);%AddLCount(4294967295,1);%SubLCount(0,10,0,0);",
       [] { EXPECT_EQ(gLongCounters, Longs({{0, 4}})); }},
  };
  for (const SetterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The reset comes before setup, which would otherwise lose what it planted.
    ResetScriptTestState();
    c.setup();
    Run(c.statements);
    c.check();
  }
}

TEST_F(VariablesTest, RandomCountersScaleTheDraw) {
  // The value the next draw gives, found by drawing from the same seed.
  auto nextDraw = [](uint32_t seed) {
    // Finding the value uses up the draw, so the seed is set again before each command that should
    // receive it.
    platform::SeedRandom(seed);
    return platform::Rand();
  };
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const int r = nextDraw(seed);
    platform::SeedRandom(seed);
    Run("%RandLCount(0,0,1000);");
    // A draw of 16384, for example, gives 16384 x 1000 / 32767 = 500.02, cut to 500.
    EXPECT_EQ(gLongCounters[0], int32_t(std::trunc(r * 1000 / 32767.0))) << seed;
    platform::SeedRandom(seed);
    Run("%RandCount(1,5,1000);");
    // The same draw gives 505 here, and the byte keeps 505 - 256 = 249.
    EXPECT_EQ(gCounters[1], uint8_t(int32_t(std::trunc(r * 1000 / 32767.0 + 5)))) << seed;
    // A range beyond what an int product holds.
    platform::SeedRandom(seed);
    // The product can reach about 6.5 x 10^13, while the scaled result is at most 2000000000 and
    // still fits 32 bits.
    Run("%RandLCount(2,0,2000000000);");
    EXPECT_EQ(gLongCounters[2], int32_t(std::trunc(double(int64_t(r) * 2000000000) / 32767.0))) << seed;
  }
  // The whole value is kept, not its low byte: some draw of 20 lands above 255.
  bool above = false;
  // Seeded once only, so the twenty runs take successive draws of one sequence.
  platform::SeedRandom(7);
  for (int i = 0; i < 20; ++i) {
    Run("%RandLCount(0,0,1000);");
    EXPECT_GE(gLongCounters[0], 0);
    EXPECT_LE(gLongCounters[0], 1000);
    above = above || gLongCounters[0] > 255;
  }
  EXPECT_TRUE(above);
  // The top draw gives base + range.
  uint32_t top = 0;
  while (nextDraw(top) != platform::kRandMax) ++top;
  // The search above stopped at a seed whose first draw is the maximum and used that draw up, so
  // the seed is set again.
  platform::SeedRandom(top);
  Run("%RandLCount(0,100,1000);");
  // 32767 x 1000 / 32767 + 100.
  EXPECT_EQ(gLongCounters[0], 1100);
}

struct BranchCase {
  const char* name;
  std::function<void()> setup;
  std::string test;
  std::vector<int> marks;  // {1}: the true case ran next, {2}: the false case
  // Only the GetModeFlag cases give another result: that command yields after moving the cursor.
  int result = CommandResultContinue;
};

TEST_F(VariablesTest, TestsBranchPastOneOrTwoMarkers) {
  const auto flags = [](std::initializer_list<int> list) {
    // The values are copied into a vector that the returned function owns, because an
    // initializer_list does not keep its elements alive after the call.
    return [set = std::vector<int>(list)] {
      for (int f : set) gFlags[size_t(f)] = 1;
    };
  };
  const auto none = [] {};
  // In (5,0,7) the 0 hides flag 7, which is clear, so GetFlag passes on flag 5 alone. In (0,5) it
  // ends the list at once, so CheckFlag fails even though flag 0 is set.
  const BranchCase kCases[] = {
      {"GetFlag with one of two set", flags({5}), "%GetFlag(5,7);", {2}},
      {"GetFlag with both set", flags({5, 7}), "%GetFlag(5,7);", {1}},
      {"CheckFlag with one of two set", flags({5}), "%CheckFlag(5,7);", {1}},
      {"CheckFlag with none set", none, "%CheckFlag(5,7);", {2}},
      {"GetFlag of nothing is true", none, "%GetFlag();", {1}},
      {"CheckFlag of nothing is false", flags({5}), "%CheckFlag();", {2}},
      {"a 0 ends the list", flags({5}), "%GetFlag(5,0,7);", {1}},
      {"a negative value ends the list", flags({5}), "%GetFlag(5-7,);", {1}},
      {"flag 0 cannot be tested", flags({0}), "%CheckFlag(0,5);", {2}},
      {"a byte of 2 is not set", [] { gFlags[5] = 2; }, "%GetFlag(5);", {2}},
      {"flags past the table read clear", none, "%GetFlag(150);", {2}},
      {"GetOmake of a page", [] { gOmakeFlags[1][3] = gOmakeFlags[1][4] = 1; }, "%GetOmake(1,3,4);", {1}},
      {"GetOmake list ends at 0", [] { gOmakeFlags[1][3] = 1; }, "%GetOmake(1,3,0,4);", {1}},
      {"GetOmake of a page past the table", none, "%GetOmake(5,3);", {2}},
      {"GetCount reached", [] { gCounters[1] = 5; }, "%GetCount(1,5);", {1}},
      {"GetCount not reached", [] { gCounters[1] = 4; }, "%GetCount(1,5);", {2}},
      {"CheckCount equal", [] { gCounters[1] = 5; }, "%CheckCount(1,5);", {1}},
      {"CheckCount of a counter past the table", none, "%CheckCount(100,0);", {1}},
      {"ComCount", [] { gCounters[1] = 5; gCounters[2] = 6; }, "%ComCount(1,2);", {2}},
      {"CheckLCount with a negative value", [] { gLongCounters[0] = -7; }, "%CheckLCount(0-7,);", {1}},
      {"GetModeFlag on", [] { gModeFlag = 1; }, "%GetModeFlag();", {1}, CommandResultYield},
      {"GetModeFlag off", none, "%GetModeFlag();", {2}, CommandResultYield},
  };
  for (const BranchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetScriptTestState();
    gModeFlag = 0;
    MarkLog log;
    c.setup();
    // A true test skips past the first marker and meets Mark(1); a false one skips past both and
    // meets Mark(2).
    InstallBankSource(ScriptBankSystem, "@script 0\n" + c.test + "\n#\n  %Mark(1);\n#\n  %Mark(2);\n");
    SelectScriptBank(ScriptBankSystem);
    EXPECT_EQ(RunScriptCommand(), c.result);
    // The second call runs whatever statement the test left the cursor at.
    RunScriptCommand();
    EXPECT_EQ(log.marks, c.marks);
    // Statements jumped over are not counted: the false case passes Mark(1), yet the total is
    // still the test and one mark.
    EXPECT_EQ(gStatementCount, 2);
  }
}

TEST_F(VariablesTest, FalseTestWithoutItsSecondMarkerStopsAtTheBankEnd) {
  MarkLog log;
  // Flag 5 is clear, so the test looks for two markers and finds one. The search passes over
  // Mark(1) and stops at the bank end.
  InstallBankSource(ScriptBankSystem, "@script 0\n%GetFlag(5);\n#\n%Mark(1);\n");
  SelectScriptBank(ScriptBankSystem);
  RunScriptCommand();
  EXPECT_EQ(gScriptCursor, gScriptBankEnd);
  // At the bank end there is nothing to run, so the call yields and logs no mark.
  EXPECT_EQ(RunScriptCommand(), CommandResultYield);
  EXPECT_TRUE(log.marks.empty());
}

TEST_F(VariablesTest, ReadMarksOutsideTheTableAreIgnored) {
  // The last entry of the table, to show that the bounds do not cut it off.
  SetReadMark(511, 1023);
  SetReadMark(512, 0);
  SetReadMark(0, 1024);
  SetReadMark(-1, 5);
  EXPECT_TRUE(ReadMarkSet(511, 1023));
  // Counting over the whole table shows that no outside write landed elsewhere: unchecked, page
  // 1024 of script 0 would have marked page 0 of script 1.
  EXPECT_EQ(std::count(gReadMarks.begin(), gReadMarks.end(), 1), 1);
  EXPECT_FALSE(ReadMarkSet(512, 0));
  // Flat index 7 is page 7 of script 0, and a byte of 2 does not count as read.
  gReadMarks[7] = 2;
  EXPECT_FALSE(ReadMarkSet(0, 7));
}

}  // namespace
