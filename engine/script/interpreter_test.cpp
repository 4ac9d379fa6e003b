#include "engine/script/interpreter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/shell.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/tick_budget.h"
#include "platform/costly_steps.h"
#include "platform/headless.h"
#include "platform/headless_costs.h"

namespace {

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallHeadless();
    ResetScriptTestState();
  }
  void TearDown() override { ResetScriptTestState(); }

  // One raw statement text as script 0 of the system bank, the cursor on its first byte.
  void Load(const std::string& text) {
    InstallBankTexts(ScriptBankSystem, {text});
    SelectScriptBank(ScriptBankSystem);
    ASSERT_TRUE(JumpToScript(0));
  }
};

struct ParseCase {
  const char* name;
  std::string text;
  bool parsed;
  std::string command;  // the name as compared, "" when it was cut
  std::vector<int32_t> n;  // slots from 0; the rest must be 0
  std::vector<std::string> s;
  std::string rest;  // the text from the cursor after parsing
};

TEST_F(InterpreterTest, ParsesStatements) {
  const std::string n70(70, 'N'), n63(63, 'N'), long300(300, 'x');
  const ParseCase kCases[] = {
      {"one number", "%SetFlag(12);%Z();", true, "SetFlag", {12}, {}, ";%Z();"},
      {"minus in place of the comma", "%A(5-3,2);", true, "A", {5, -3, 2}, {}, ";"},
      {"a sign applies only at a comma", "%A(5-3);", true, "A", {5, 3}, {}, ";"},
      {"leading minus", "%A(-3,2);", true, "A", {0, -3, 2}, {}, ";"},
      {"zero then a negative", "%A(5,0-3,1);", true, "A", {5, 0, -3, 1}, {}, ";"},
      {"string then a number", "%A(\"ab\",7);", true, "A", {7}, {"ab"}, ";"},
      {"number, string, number", "%A(3,\"ab\",7);", true, "A", {3, 7}, {"ab"}, ";"},
      {"';' inside quotes", "%A(\"a;b\",1);%Z();", true, "A", {1}, {"a;b"}, ";%Z();"},
      {"the byte after a quote is skipped even when a digit", "%A(\"ab\"7,1);", true, "A", {0, 1}, {"ab"}, ";"},
      {"the byte after a quote is skipped even when ';'", "%A(\"x\";2);", true, "A", {2}, {"x"}, ";"},
      {"text before the '%' is passed over", " \r\n#\r\n%A(1);", true, "A", {1}, {}, ";"},
      {"spaces belong to the name", "% A B(1);", true, " A B", {1}, {}, ";"},
      {"parentheses are ignored", "%A((1),(2));", true, "A", {1, 2}, {}, ";"},
      {"digits wrap at 32 bits", "%A(4294967297,2147483648);", true, "A", {1, INT32_MIN}, {}, ";"},
      {"a sign on the largest value", "%A(0-2147483648,);", true, "A", {0, INT32_MIN}, {}, ";"},
      {"empty arguments", "%A();", true, "A", {}, {}, ";"},
      {"63-byte name fits", "%" + n63 + "(1);", true, n63, {1}, {}, ";"},
      // Bounded cases: the statement is read to its ';' and the excess dropped.
      {"70-byte name is cut", "%" + n70 + "(1);", true, "", {1}, {}, ";"},
      {"twelve numbers keep ten", "%A(1,2,3,4,5,6,7,8,9,10,11,12);", true, "A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, ";"},
      {"eight strings keep six", "%A(\"0\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",9);", true, "A", {9},
       {"0", "1", "2", "3", "4", "5"}, ";"},
      {"a 300-byte string keeps 199", "%A(\"" + long300 + "\",5);", true, "A", {5}, {std::string(199, 'x')}, ";"},
      {"no ';' before the bank's end", "%A(1,2", false, "", {}, {}, ""},
      {"a quote never closed", "%A(\"abc", false, "", {}, {}, ""},
      {"a quote closed on the last byte", "%A(\"abc\"", false, "", {}, {}, ""},
      {"no '(' before the end", "%ABC", false, "", {}, {}, ""},
      {"no statement at all", "  #\n", false, "", {}, {}, ""},
  };
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    ScriptCommand command;
    EXPECT_EQ(ParseScriptStatement(command), c.parsed);
    EXPECT_EQ(TextAtCursor(), c.rest);
    if (!c.parsed) continue;
    EXPECT_EQ(command.Name(), c.command);
    EXPECT_EQ(command.NameCut(), c.command.empty());
    for (size_t i = 0; i < command.n.size(); ++i) EXPECT_EQ(command.n[i], i < c.n.size() ? c.n[i] : 0) << "slot " << i;
    for (size_t i = 0; i < command.s.size(); ++i)
      EXPECT_EQ(command.Str(int(i)), i < c.s.size() ? c.s[i] : "") << "string " << i;
  }
}

TEST_F(InterpreterTest, CountsEveryStatementAndYieldsForUnknownNames) {
  struct Case {
    const char* name;
    std::string text;
    int mode;
    int result;
    int count;
    std::string rest;
    bool ran;  // flag 12 was set
  };
  const Case kCases[] = {
      {"known command", "%SetFlag(12);%Z();", 0, CommandResultContinue, 1, ";%Z();", true},
      {"unknown name", "%NoSuchCommand(12);%Z();", 0, CommandResultYield, 1, ";%Z();", false},
      {"names are case-sensitive", "%setflag(12);", 0, CommandResultYield, 1, ";", false},
      {"a known command that yields (music)", "%SetBGM(12);", 0, CommandResultYield, 1, ";", false},
      {"CP_Start is no command", "%CP_Start(12);", 0, CommandResultYield, 1, ";", false},
      {"a cut name matches nothing", "%SetFlag" + std::string(60, ' ') + "(12);", 0, CommandResultYield, 1, ";",
       false},
      {"save screen: nothing is read", "%SetFlag(12);", 51, CommandResultContinue, 0, "%SetFlag(12);", false},
      {"settings screen", "%SetFlag(12);", 50, CommandResultContinue, 0, "%SetFlag(12);", false},
      {"load screen", "%SetFlag(12);", 52, CommandResultContinue, 0, "%SetFlag(12);", false},
      {"mode 53 reads on", "%SetFlag(12);", 53, CommandResultContinue, 1, ";", true},
      {"the bank's end stops the script without counting", "%SetFlag(12", 0, CommandResultYield, 0, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetScriptTestState();
    Load(c.text);
    gGameMode = c.mode;
    EXPECT_EQ(RunScriptCommand(), c.result);
    EXPECT_EQ(gStatementCount, c.count);
    EXPECT_EQ(TextAtCursor(), c.rest);
    EXPECT_EQ(gFlags[12], c.ran ? 1 : 0);
  }
  // At the end the script stays stopped: every later call yields and counts nothing.
  EXPECT_EQ(RunScriptCommand(), CommandResultYield);
  EXPECT_EQ(gStatementCount, 0);
}

// The 205 names of the interpreter as the scripts write them.
const char* const kAllCommandNames[] = {
    "SetNameWindow", "EraseNameWindow", "LoadNameTemplate", "SetWindow", "SetWindowParts", "SetWindowColor",
    "SetWindowOption", "SetWindowEx", "ChangeWindow", "EraseWindowOption", "EraseWindow", "EraseMessageWindow",
    "SetMessage", "AddMessage", "SetFontPosition", "SetNamePosition", "EraseMessage", "MoveAll", "MoveAllEx",
    "MoveAllB", "LogReset", "WriteLogFile", "SetFullLogMode", "SetSelect", "SetSelect++", "SetSelectEx",
    "SetSelectExM", "SetSelectCst", "SetSelectSingle", "SetSelectTM", "SetSelectEx+", "SetButton", "EraseButton",
    "SetFlag", "EraseFlag", "SetOmake", "EraseOmake", "SetCount", "AddCount", "SumCount", "RandCount", "SubCount",
    "SetLCount", "AddLCount", "SumLCount", "RandLCount", "CheckLCount", "SubLCount", "GetLAverage", "GetLOmake+",
    "SubCount+", "GetAverage", "GetOmake+", "GetFlag", "CheckFlag", "GetOmake", "GetCount", "CheckCount", "ComCount",
    "GetModeFlag", "LoadScript", "SkipScript", "SetScriptPos", "CallScript", "CP_End", "ReleaseScript",
    "LoadAdvScript", "LoadSysScript", "ReadScript", "SetTitle", "SetWait", "SetMode", "SetModeEx", "SetQldDialog",
    "ViewMode", "View", "Reset", "Release", "SetMenu", "ResetMenu", "SetRandMenu", "SetOptionSetup",
    "SetSaveSysSetup", "CloseSaveMenu", "OpenSaveMenu", "SetInitialize", "OpenFile", "SetURL", "OpenExplore",
    "SetMenubar", "EraseMenubar", "SetChartMode", "SetOptionSetting", "AutoSave", "System_Skip", "System_Lock",
    "System_UnLock", "Game_END", "SetBackGround", "EraseBackGround", "ChangeBackGround", "EffectBackGround",
    "SetBGRandam", "EffectBGRandam", "ScreenBackGround", "ScreenMaskBackGround", "ScreenMaskBackGroundEx",
    "ScreenBackGroundRnd", "ScreenMaskBackGroundRnd", "StopScreen", "EraseScreen", "ScrollBackGround", "FadeOUT",
    "FadeIN", "EffectFadeOut", "EffectFadeIn", "SetEffect", "SetBuffer", "SetCharactor", "EraseCharactor",
    "EraseCharaAll", "ChangeCharactor", "SetCharactorLst", "ChangeCharactorLst", "SetCharEffect", "EraseCharEffect",
    "SetCharactorEx", "SetCharaPartsEx", "ChangeCharactorEx", "ChangeCharaPartsEx", "ShowCharactor",
    "ShowCharactorChange", "ShowCharactorParts", "EraseCharactorEx", "EraseCharaAllEx", "SetCharaMode", "SetSpriteEx",
    "SetFreeParts", "EraseFreeParts", "SetObjParts", "SetObjPartsLst", "EraseObjParts", "MoveObjParts",
    "CreateFreeSpace", "StartPatrsEffect", "StartObjectAnime", "EraseRoll", "LoadAnimeFile", "LoadAnimeBuffer",
    "StartAnime", "StopAnime", "Anime_Setup", "Anime_Srart", "Anime_Wait", "SetBGM", "StopBGM", "SetSE", "StopSE",
    "SetRandSE", "SetCV", "SetCVEx", "SetCVRandam", "StopCV", "LoadMovie", "StartMovie", "LoadMovieEx",
    "StartMovieEx", "StopMovie", "AltRock", "EndMovie", "LoadJpegMovie", "CreateJpegData", "LoadJpegMovieEx",
    "EndTempMovie", "ReleaseJpegData", "SetBackGroundFromTempMovie", "SetBackGroundFromTempMovieEx", "WaitEndFrame",
    "SetBackGroundRandMovie", "CheckRandMovie", "StopTempMovie", "ResumeTempMovie", "ReleaseTempMovie",
    "StartTempMovie", "SaveFakePoint", "ReleaseFakePoint", "InitializeLine", "InitializeLineEnd", "SetScriptState",
    "RandScriptState", "MovieScript_SetSound", "LineStart", "MovieScript_StopLine", "MovieScript_StopALL",
    "MovieScript_Randmize", "MovieScript_SetWait", "MovieScript_Wait", "MovieScript_SelectPlay",
    "MovieScript_EndLoop", "MovieScript_SetReturnFrame", "MovieScript_EndPlay", "SetTelopMode", "EndTelopMode",
    "SetTelopMessage", "EraseTelopMessage",
};

TEST_F(InterpreterTest, CommandTableHoldsOnlyTheDesignsNamesOnceEach) {
  const std::set<std::string_view> all(std::begin(kAllCommandNames), std::end(kAllCommandNames));
  ASSERT_EQ(all.size(), 205u);
  std::set<std::string_view> seen;
  for (const CommandEntry& entry : ScriptCommandTable()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_TRUE(all.count(entry.name)) << "not a command name";
    EXPECT_TRUE(seen.insert(entry.name).second) << "entered twice";
    EXPECT_NE(entry.run, nullptr);
    EXPECT_EQ(FindScriptCommand(entry.name), entry.run);
  }
  // The groups built so far are entered whole.
  for (const char* name : {"SetFlag", "GetModeFlag", "SubCount+", "GetOmake+", "GetLOmake+", "LoadScript", "CP_End",
                           "ReadScript", "SetTitle", "SetNameWindow", "SetMessage", "MoveAll", "MoveAllB",
                           "SetFullLogMode", "SetBackGround", "ScreenMaskBackGroundRnd", "SetBuffer", "SetBGM",
                           "SetCVRandam", "StopCV", "SetMode", "SetMenu", "SetRandMenu", "ResetMenu", "SetCharactor",
                           "SetSpriteEx", "LoadAnimeFile", "Anime_Wait", "SetSelect", "SetSelectEx+", "EraseButton",
                           "SetFreeParts", "EraseRoll", "LoadMovie", "EndMovie", "LoadJpegMovie", "ReleaseFakePoint",
                           "InitializeLine", "MovieScript_SetReturnFrame", "SetWait", "AutoSave", "Game_END",
                           "System_UnLock", "SetModeEx"})
    EXPECT_TRUE(seen.count(name)) << name;
  EXPECT_EQ(seen.size(), 204u);
  EXPECT_EQ(FindScriptCommand("setflag"), nullptr);
  // A marker that MovieScript_EndLoop looks for, never run by name.
  EXPECT_EQ(FindScriptCommand("MovieScript_EndPlay"), nullptr);
  EXPECT_EQ(FindScriptCommand("SetFlag "), nullptr);
}

TEST_F(InterpreterTest, NestedStatementsKeepTheirOwnArguments) {
  // Inner runs the next statement from inside a command; the outer command's arguments stay its own.
  std::vector<int> seen;
  SetTestCommand("Outer", [&](const ScriptCommand& c) {
    RunScriptCommand();
    seen.push_back(c.n[0]);
    seen.push_back(c.Str(0) == "outer");
    return int(CommandResultContinue);
  });
  SetTestCommand("Inner", [&](const ScriptCommand& c) {
    seen.push_back(c.n[0]);
    return int(CommandResultContinue);
  });
  Load("%Outer(1,\"outer\");%Inner(2,\"inner\");");
  RunScriptCommand();
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 1}));
  EXPECT_EQ(gStatementCount, 2);
}

struct TickCase {
  const char* name;
  bool skip;
  std::vector<std::vector<int>> marksPerTick;
};

// In normal play one statement runs per tick; the skip loop runs on until a statement yields.
TEST_F(InterpreterTest, ScriptStepRunsOneStatementPerTickOrLoopsWhileSkipping) {
  const TickCase kCases[] = {
      {"normal play", false, {{1}, {1, 2}, {1, 2}}},
      {"skip loop", true, {{1, 2}, {1, 2}, {1, 2}}},
  };
  for (const TickCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetScriptTestState();
    MarkLog log;
    // Mark continues; the unknown Halt yields and ends the skip loop's frame.
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(1);\n%Mark(2);\n%Halt();\n");
    SelectScriptBank(ScriptBankSystem);
    gGameMode = GameModeText;
    gSkipMode = c.skip;
    for (const std::vector<int>& want : c.marksPerTick) {
      RunScriptStep();
      EXPECT_EQ(log.marks, want);
    }
  }
}

TEST_F(InterpreterTest, SelfJumpingScriptSpendsTheTickBudgetAndYields) {
  MarkLog log;
  InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(1);\n%SetScriptPos(0);\n");
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeText;
  gSkipMode = 1;
  RunScriptStep();
  EXPECT_EQ(log.marks.size(), size_t(kStatementBudget / 2));
  // The next tick has a budget of its own.
  RunScriptStep();
  EXPECT_EQ(log.marks.size(), size_t(kStatementBudget));
}

// A skip loop that enters a save or load screen's mode ends there; the calls in those modes spend the
// tick's budget like any other, so no caller can loop on them for ever.
TEST_F(InterpreterTest, ScreenModesEndTheSkipLoopAndSpendTheBudget) {
  for (int mode : {GameModeSettings, GameModeSaveScreen, GameModeLoadScreen}) {
    SCOPED_TRACE(mode);
    ResetScriptTestState();
    MarkLog log;
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(1);\n%SetMode(" + std::to_string(mode) +
                                            ");\n%Mark(2);\n%SetFlag(1);\n");
    SelectScriptBank(ScriptBankSystem);
    gGameMode = GameModeText;
    gSkipMode = 1;
    RunScriptStep();
    EXPECT_EQ(log.marks, std::vector<int>{1});
    EXPECT_EQ(gGameMode, mode);
    EXPECT_TRUE(StatementBudgetLeft()) << "the loop ran on in the screen's mode";
    ResetStatementBudget();
    for (int i = 0; i < kStatementBudget; ++i) ASSERT_EQ(RunScriptCommand(), CommandResultContinue);
    EXPECT_EQ(RunScriptCommand(), CommandResultYield);
    EXPECT_FALSE(StatementBudgetLeft());
    EXPECT_EQ(log.marks, std::vector<int>{1}) << "a statement ran in the screen's mode";
  }
}

TEST_F(InterpreterTest, StatementsRunFromCommandsNestOnlySoDeep) {
  // ReadScript reads SetScriptPos, which jumps back to the ReadScript: each pass nests one level deeper.
  InstallBankSource(ScriptBankSystem, "@script 0\n%ReadScript(2);\n%SetScriptPos(0);\n");
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeText;
  ResetStatementBudget();
  RunScriptCommand();
  EXPECT_TRUE(StatementBudgetLeft());
  // The same with a count that would loop for ever at the deepest level: the tick's budget ends it.
  InstallBankSource(ScriptBankSystem, "@script 0\n%ReadScript(2000000000);\n%SetScriptPos(0);\n");
  SelectScriptBank(ScriptBankSystem);
  ResetStatementBudget();
  RunScriptCommand();
  EXPECT_FALSE(StatementBudgetLeft());
}

// A ReadScript that reads itself again twice per pass runs a tree of nested passes, far larger than
// the nesting limit alone allows; the tick's budget still ends it, and the next tick has its own.
TEST_F(InterpreterTest, ReadScriptReadingItselfTwicePerPassEndsWithTheBudget) {
  MarkLog log;
  InstallBankSource(ScriptBankSystem, "@script 0\n%ReadScript(6);\n%Mark(1);\n%LoadScript(0);\n");
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeText;
  ResetStatementBudget();
  RunScriptCommand();
  EXPECT_FALSE(StatementBudgetLeft());
  EXPECT_GT(log.marks.size(), size_t(kStatementNestingLimit) * 2);
  EXPECT_LT(log.marks.size(), size_t(kStatementBudget));
  const size_t firstTick = log.marks.size();
  JumpToScript(0);
  ResetStatementBudget();
  RunScriptCommand();
  EXPECT_GT(log.marks.size(), firstTick);
}

// On a slow machine the tick's time ends the statements a command runs, as it ends the skip loops:
// a ReadScript that reads itself again, or a loop read at once, decoded hundreds of pictures a tick
// while only the statement budget bounded it. The next tick goes on where it stopped.
TEST_F(InterpreterTest, StatementsRunFromACommandStopWhenTheTicksTimeIsSpent) {
  using platform::CostlyStep;
  struct Case {
    const char* what;
    const char* source;
    CostlyStep step;
    uint32_t costUs;
  };
  const Case kCases[] = {
      {"a tree of pictures", "@script 0\n%ReadScript(6);\n%Picture(1);\n%LoadScript(0);\n", CostlyStep::PictureDecode,
       3000},
      {"a tree of statements", "@script 0\n%ReadScript(6);\n%Mark(1);\n%LoadScript(0);\n", CostlyStep::Statement, 100},
      {"a loop read at once",
       "@script 0\n%ReadScript(2000000000);\n%LoadScript(1);\n@script 1\n%Picture(1);\n%LoadScript(1);\n",
       CostlyStep::PictureDecode, 3000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MarkLog log;
    SetTestCommand("Picture", [&log](const ScriptCommand& command) {
      platform::NoteCostlyStep(platform::CostlyStep::PictureDecode);
      log.marks.push_back(command.n[0]);
      return int(CommandResultContinue);
    });
    InstallBankSource(ScriptBankSystem, c.source);
    SelectScriptBank(ScriptBankSystem);
    gGameMode = GameModeText;
    platform::SetHeadlessStepCost(c.step, c.costUs);
    ResetStatementBudget();
    const uint32_t start = platform::TimeMs();
    RunScriptCommand();
    EXPECT_LE(platform::TimeMs() - start, kTickTimeBudgetMs + c.costUs / 1000 + 1);
    EXPECT_FALSE(StatementBudgetLeft());
    const size_t firstTick = log.marks.size();
    EXPECT_GT(firstTick, 0u);
    // What the command left runs on at the cursor, a statement a tick as the script step runs it.
    for (int tick = 0; tick < 3; ++tick) {
      ResetStatementBudget();
      RunScriptCommand();
    }
    EXPECT_GT(log.marks.size(), firstTick) << "the script did not go on";
    platform::SetHeadlessStepCost(c.step, 0);
    ClearTestCommands();
  }
}

}  // namespace
