/*
 * Runs the script control commands on small script banks compiled from text and compares the
 * engine's globals with what each jump, call or skip should leave. The statements carry a stub
 * command, Mark, whose logged numbers show where the script went on. Some tests call one command
 * directly through Run and then execute the next statement from the bank; others step through the
 * bank from its start. Cursor, bank, script index, page and statement count are globals shared by
 * the whole engine, so a test has to set or reset them before it runs anything.
 */
#include "engine/script/script_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_lock_for_tests.h"
#include "engine/app/shell.h"
#include "engine/script/message_commands.h"
#include "engine/script/script_fixture_for_tests.h"
#include "platform/headless.h"

namespace {

// System script 0 runs the statement under test; the numbered Marks tell where the script went on.
constexpr std::string_view kSystem =
    "@script 0\n%Mark(1);\n%Mark(2);\n"
    "@script 1\n%Mark(10);\n%Mark(11);\n";
// The numbers skip 1 and 2 and end at 4, so a jump to 7 or 9 finds no script. Script 3 has a mark
// before CP_Start and one after it, which tells an entry at the script's start (300) from an entry
// by call (301).
constexpr std::string_view kScenario =
    "@script 0\n%Mark(100);\n"
    "@script 3\n%Mark(300);\n%CP_Start();\n%Mark(301);\n%CP_End();\n%Mark(302);\n"
    "@script 4\n%Mark(400);\n";

// Gives each test a reset engine with both banks installed. A test that needs other statements
// installs its own bank over one of these.
class ScriptControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallHeadless();
    ResetScriptTestState();
    InstallBankSource(ScriptBankSystem, kSystem);
    InstallBankSource(ScriptBankScenario, kScenario);
  }
  // The stub commands hold pointers and references to locals of the test body, which are gone by
  // now, so they must not stay registered.
  void TearDown() override {
    ResetScriptTestState();
  }

  // Puts the engine in the middle of a script: page and count are set by hand to values other than
  // 0, so that a jump's reset to 0 can be told from no change. The ASSERT leaves this helper
  // alone, not the test that called it.
  static void RunAt(ScriptBankId id, int n, int page, int count) {
    SelectScriptBank(id);
    ASSERT_TRUE(JumpToScript(n));
    gScriptIndex = n;
    gMessageIndex = page;
    gStatementCount = count;
  }
  // The cursor is put back before the command itself runs, so a jump made by the command stays in
  // effect. The statement is not counted either: gStatementCount afterwards is what the command
  // left there.
  static int Run(const std::string& statement) { return RunStatementText(statement); }
};

struct JumpCase {
  const char* name;
  std::function<void()> setup;
  std::string statement;
  int result;
  ScriptBankId bank;
  int mode;
  int index, page, count;
  // Logged by the one statement run after the command, so it checks the cursor itself and not just
  // the index: 400 is the start of scenario script 4, and 300 means the cursor stayed at script 3.
  int nextMark;
  bool marked;  // the read mark of scenario script 3, page 2
  bool logCleared;
};

// A page is marked as read when a jump really leaves a scenario page in text play. Replay, the
// system bank and a missing target leave no mark, and a missing target also keeps bank, index,
// page and count (3, 2, 5 in the scenario cases). LoadSysScript returns 1 even when its script is
// missing.
TEST_F(ScriptControlTest, JumpsToScriptsOfEitherBank) {
  const auto scenario = [] { RunAt(ScriptBankScenario, 3, 2, 5); };
  const auto system = [] { RunAt(ScriptBankSystem, 0, 2, 5); };
  const JumpCase kCases[] = {
      {"LoadScript from a scenario page in text play", scenario, "%LoadScript(4);", 0, ScriptBankScenario, 0, 4, 0, 0,
       400, true, false},
      {"LoadScript in replay marks nothing",
       [&] {
         scenario();
         gGameMode = GameModeTextReplay;
       },
       "%LoadScript(4);", 0, ScriptBankScenario, 1, 4, 0, 0, 400, false, false},
      {"LoadScript in the system bank marks nothing", system, "%LoadScript(1);", 0, ScriptBankSystem, 0, 1, 0, 0, 10,
       false, false},
      {"LoadScript to a missing script changes nothing", scenario, "%LoadScript(9);", 0, ScriptBankScenario, 0, 3, 2,
       5, 300, false, false},
      {"LoadScript from a page past the mark table",
       [] {
         // Script 600 does not exist, so RunAt could not jump there. The index is overwritten
         // afterwards, while the cursor stays in script 3.
         RunAt(ScriptBankScenario, 3, 2, 5);
         gScriptIndex = 600;
       },
       "%LoadScript(4);", 0, ScriptBankScenario, 0, 4, 0, 0, 400, false, false},
      {"LoadAdvScript clears the log and enters the scenario bank", system, "%LoadAdvScript(4);", 0,
       ScriptBankScenario, 0, 4, 0, 0, 400, false, true},
      {"LoadAdvScript to a missing script", system, "%LoadAdvScript(9);", 0, ScriptBankSystem, 0, 0, 2, 5, 1, false,
       false},
      {"LoadSysScript marks the page and changes scenes", scenario, "%LoadSysScript(1);", 1, ScriptBankSystem, 8, 1, 0,
       0, 10, true, false},
      {"LoadSysScript to a missing script", scenario, "%LoadSysScript(5);", 1, ScriptBankScenario, 0, 3, 2, 5, 300,
       false, false},
  };
  for (const JumpCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetScriptTestState();
    InstallBankSource(ScriptBankSystem, kSystem);
    InstallBankSource(ScriptBankScenario, kScenario);
    // Must come after the reset, which clears the test commands and would take Mark with it.
    MarkLog log;
    c.setup();
    gBacklog[0].charX[0] = 1;
    gBacklog[69].charLine[255] = 1;
    EXPECT_EQ(Run(c.statement), c.result);
    EXPECT_EQ(GetActiveScriptBank(), c.bank);
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(gScriptIndex, c.index);
    EXPECT_EQ(gMessageIndex, c.page);
    EXPECT_EQ(gStatementCount, c.count);
    EXPECT_EQ(ReadMarkSet(3, 2), c.marked);
    // Counts over the whole table, so a mark written for the wrong page, or for script 600, fails
    // the case too.
    EXPECT_EQ(std::count(gReadMarks.begin(), gReadMarks.end(), 1), c.marked ? 1 : 0);
    EXPECT_EQ(gBacklog[0].charX[0] == 0 && gBacklog[69].charLine[255] == 0, c.logCleared);
    RunScriptCommand();
    EXPECT_EQ(log.marks, std::vector<int>{c.nextMark});
  }
}

// The line with "#" is no statement: SkipScript(3) passes Mark(1), Mark(2) and SetTitle, and
// Mark(4) runs next. 4294967295 is -1 as a 32-bit number.
TEST_F(ScriptControlTest, SkipScriptPassesStatementsUnrun) {
  MarkLog log;
  InstallBankSource(ScriptBankSystem,
                    "@script 0\n%SkipScript(3);\n%Mark(1);\n#\n%Mark(2);\n%SetTitle(\"x\");\n%Mark(4);\n"
                    "%SkipScript(4294967295);\n%Mark(5);\n");
  SelectScriptBank(ScriptBankSystem);
  RunStatements(2);
  EXPECT_EQ(log.marks, std::vector<int>{4});
  EXPECT_EQ(gStatementCount, 5);  // the SkipScript, the three it passed, Mark(4)
  EXPECT_EQ(gSceneTitle[0], 0);
  // A negative count passes nothing and leaves the count as it is.
  RunStatements(2);
  EXPECT_EQ(log.marks, (std::vector<int>{4, 5}));
  EXPECT_EQ(gStatementCount, 7);
  // More than the bank holds: the script stops at the end.
  InstallBankSource(ScriptBankSystem, "@script 0\n%SkipScript(5);\n%Mark(1);\n");
  SelectScriptBank(ScriptBankSystem);
  RunScriptCommand();
  EXPECT_EQ(gScriptCursor, gScriptBankEnd);
}

struct PosCase {
  const char* name;
  std::string script;  // script 1 of the system bank
  int statements;       // run from its start
  std::vector<int> marks;
  int count;
};

// The label number counts SetScriptPos statements from 1, and the jump sets the statement count to
// the label's place in the script. In the third case the second label is the fourth statement, so
// the count becomes 4 and Mark(3) makes it 5. If SetScriptPosX counted as a label, the last case
// would log 1 twice.
TEST_F(ScriptControlTest, SetScriptPosJumpsToTheStatementAfterItsLabel) {
  const PosCase kCases[] = {
      {"0 restarts the script", "%Mark(1);\n%SetScriptPos(0);\n", 3, {1, 1}, 1},
      {"the second statement jumping to itself goes on after it", "%Mark(1);\n%SetScriptPos(1);\n%Mark(2);\n", 3, {1, 2},
       3},
      {"the second label",
       "%Mark(1);\n%SetScriptPos(2);\n%Mark(2);\n%SetScriptPos(0);\n%Mark(3);\n", 3, {1, 3}, 5},
      {"more labels than the bank has restart the script", "%Mark(1);\n%SetScriptPos(5);\n%Mark(2);\n", 3, {1, 1}, 1},
      {"a label name must match whole", "%SetScriptPosX(0);\n%Mark(1);\n%SetScriptPos(1);\n%Mark(2);\n", 4, {1, 2},
       4},
  };
  for (const PosCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetScriptTestState();
    MarkLog log;
    // Mark(0) in script 0 would show up in the log if a restart went to the bank's start instead
    // of to script 1.
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(0);\n@script 1\n" + c.script);
    SelectScriptBank(ScriptBankSystem);
    JumpToScript(1);
    gScriptIndex = 1;
    RunStatements(c.statements);
    EXPECT_EQ(log.marks, c.marks);
    EXPECT_EQ(gStatementCount, c.count);
  }
}

TEST_F(ScriptControlTest, CallScriptAndCpEnd) {
  struct Case {
    const char* name;
    int mode;
    bool release;
    std::vector<int> marks;  // after the call, CP_End and one more statement
  };
  const Case kCases[] = {
      {"CP_End in replay returns to the caller", GameModeTextReplay, false, {301, 2}},
      {"CP_End in text play does nothing", GameModeText, false, {301, 302}},
      {"after ReleaseScript CP_End does nothing", GameModeTextReplay, true, {301, 302}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetScriptTestState();
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(1);\n%CallScript(3);\n%Mark(2);\n");
    InstallBankSource(ScriptBankScenario, kScenario);
    SelectScriptBank(ScriptBankSystem);
    MarkLog log;
    gGameMode = c.mode;
    gScriptIndex = 0;
    gMessageIndex = 6;
    RunStatements(2);  // Mark(1), CallScript(3)
    // The first three values are the caller's script 0, its statement count 2 (Mark and
    // CallScript) and its page 6, which CP_End puts back.
    EXPECT_EQ(gCallReturn, (std::array<int32_t, 4>{0, 2, 6, 3}));
    EXPECT_EQ(gMessageIndex, 0);
    EXPECT_EQ(gScriptIndex, 3);
    EXPECT_EQ(gStatementCount, 0);
    EXPECT_EQ(GetActiveScriptBank(), ScriptBankScenario);
    // Called directly, so it adds nothing to the statement count checked below.
    if (c.release) Run("%ReleaseScript();");
    log.marks.clear();
    RunStatements(3);  // Mark(301), CP_End, then the next
    EXPECT_EQ(log.marks, c.marks);
    const bool returned = c.marks.back() == 2;
    EXPECT_EQ(GetActiveScriptBank(), returned ? ScriptBankSystem : ScriptBankScenario);
    EXPECT_EQ(gScriptIndex, returned ? 0 : 3);
    EXPECT_EQ(gMessageIndex, returned ? 6 : 0);
    // Both ways end at 3: without a return the three statements count from 0, and with one the
    // count goes back to 2 before Mark(2) adds one.
    EXPECT_EQ(gStatementCount, 3);
    EXPECT_EQ(gInCalledScript, returned || c.release ? 0 : 1);
  }
}

// Here caller and called script share the scenario bank, so a return that went to the system bank
// regardless would fail.
TEST_F(ScriptControlTest, CallFromAScenarioScriptReturnsToTheScenarioBank) {
  MarkLog log;
  InstallBankSource(ScriptBankScenario, std::string(kScenario) + "@script 5\n%CallScript(3);\n%Mark(500);\n");
  SelectScriptBank(ScriptBankScenario);
  JumpToScript(5);
  gScriptIndex = 5;
  gGameMode = GameModeTextReplay;
  RunStatements(4);  // CallScript, Mark(301), CP_End, Mark(500)
  EXPECT_EQ(log.marks, (std::vector<int>{301, 500}));
  EXPECT_EQ(GetActiveScriptBank(), ScriptBankScenario);
  EXPECT_EQ(gScriptIndex, 5);
}

TEST_F(ScriptControlTest, CallScriptToAMissingScriptGoesOn) {
  MarkLog log;
  InstallBankSource(ScriptBankSystem, "@script 0\n%CallScript(7);\n%Mark(1);\n");
  SelectScriptBank(ScriptBankSystem);
  RunStatements(2);
  EXPECT_EQ(log.marks, std::vector<int>{1});
  EXPECT_EQ(gInCalledScript, 0);
  EXPECT_EQ(gCallReturnCursor, nullptr);
}

struct ReadCase {
  const char* name;
  std::string inner;  // what the third statement does, a stub command
  int ready;          // gScriptReady after ReadScript
  // The case that switches to text play has to start in another mode, or the stub would change
  // nothing.
  int from = GameModeText;
};

TEST_F(ScriptControlTest, ReadScriptRunsStatementsTogetherUnderTheLock) {
  bool lockHeld = true;
  SetTestCommand("Probe", [&](const ScriptCommand& c) {
    // The engine's lock is recursive, so this thread could take it again even while holding it;
    // only a try from another thread tells whether it is held.
    if (AnotherThreadCanTakeEngineLock()) lockHeld = false;
    switch (c.n[0]) {
      case 1: gActiveLayer = LayerBackgroundChange; gScriptReady = 0; break;  // starts an effect
      // Unlike the effect above, the waits and mode changes leave gScriptReady alone, so the 0
      // expected for some of them must come from the run of ReadScript.
      case 2: gClickWait = 1; break;                                        // waits for a click
      case 3: gGameMode = GameModeWait; break;                              // a mode wait
      case 4: gGameMode = c.n[1]; break;                                    // another mode
      default: break;
    }
    return int(CommandResultContinue);
  });
  const ReadCase kCases[] = {
      {"nothing started: the script goes on", "%Probe(0);", 1},
      {"an effect", "%Probe(1);", 0},
      {"a click wait", "%Probe(2);", 0},
      {"a mode wait", "%Probe(3);", 0},
      {"a choice", "%Probe(4,28);", 0},
      // Text play and the scene change have no handler that would release the script again.
      {"into text play", "%Probe(4,0);", 1, GameModeTextReplay},
      {"into replayed text", "%Probe(4,1);", 1},
      {"into the other text mode", "%Probe(4,22);", 1},
      {"into the scene change", "%Probe(4,8);", 1},
  };
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The globals are reset one by one because ResetScriptTestState would also remove the Probe
    // command registered before the loop.
    ResetScriptControlState();
    gFlags.fill(0);
    gActiveLayer = 0;
    gClickWait = 0;
    gGameMode = c.from;
    gScriptReady = 1;
    gStatementCount = 0;
    lockHeld = true;
    InstallBankSource(ScriptBankSystem,
                      "@script 0\n%ReadScript(3);\n%SetFlag(1);\n%Probe(0);\n" + c.inner + "\n%SetFlag(4);\n");
    SelectScriptBank(ScriptBankSystem);
    EXPECT_EQ(RunScriptCommand(), CommandResultYield);
    EXPECT_TRUE(lockHeld);
    EXPECT_EQ(gFlags[1], 1);
    EXPECT_EQ(gFlags[4], 0);
    // ReadScript itself and the three statements it ran within one RunScriptCommand.
    EXPECT_EQ(gStatementCount, 4);
    EXPECT_EQ(gScriptReady, c.ready);
  }
  // n below 1 runs nothing.
  InstallBankSource(ScriptBankSystem, "@script 0\n%ReadScript(0);\n%SetFlag(1);\n");
  SelectScriptBank(ScriptBankSystem);
  // Flag 1 is still set from the last case above.
  gFlags.fill(0);
  RunScriptCommand();
  EXPECT_EQ(gFlags[1], 0);
}

// The array's 48 bytes hold 47 of title and the closing zero. With 45 letters before it the
// two-byte character just fits (45 + 2 = 47) and the "b" after it is dropped; with 46 it is left
// out whole, not cut in half.
TEST_F(ScriptControlTest, SetTitleKeepsAtMost47BytesOfWholeCharacters) {
  struct Case {
    std::string title;
    std::string want;
  };
  const std::string kanji = "\x91\xE6";  // one two-byte character
  const Case kCases[] = {
      {"Chapter 1", "Chapter 1"},
      {std::string(47, 'a'), std::string(47, 'a')},
      {std::string(60, 'a'), std::string(47, 'a')},
      {std::string(46, 'a') + kanji, std::string(46, 'a')},  // the character would need bytes 47 and 48
      {std::string(45, 'a') + kanji + "b", std::string(45, 'a') + kanji},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    // Filled with a visible character so that a missing closing zero, or an empty title that
    // writes nothing, is noticed.
    gSceneTitle.fill('#');
    EXPECT_EQ(Run("%SetTitle(\"" + c.title + "\");"), CommandResultContinue);
    EXPECT_EQ(std::string(gSceneTitle.data()), c.want);
    EXPECT_EQ(gSceneTitle.back(), 0);
  }
}

}  // namespace
