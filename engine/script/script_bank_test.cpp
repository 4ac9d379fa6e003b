/*
 * Exercises bank loading, cursor moves, the one-level call and the name lists against real files
 * in a temporary folder, with a headless platform that records the dialogs. Banks are compiled
 * from script text, or put together from raw records where the index itself is under test. Many
 * tests walk a table of cases and compare the text left at the cursor; others run statements and
 * check which Mark numbers were logged. The last one starts the whole engine and stops it in its
 * first tick.
 */
#include "engine/script/script_bank.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/shell.h"
#include "engine/script/script_fixture_for_tests.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/odnpack.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The banks, the cursor and the call level are globals, so the script state is reset both before
// and after each test.
class ScriptBankTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Process id and test name together keep test processes that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("pim-bank-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that never reached TearDown may have left under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    ResetScriptTestState();
  }
  void TearDown() override {
    ResetScriptTestState();
    // With an error_code a failed cleanup does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A failed ASSERT returns from this helper only; the calling test records the failure and goes
    // on.
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / name, bytes));
  }
  // The result is the scrambled file image, ready to be written or installed. ASSERT cannot be
  // used in a function that returns a value, so a compile error is recorded as a failure and an
  // empty bank comes back.
  static std::vector<uint8_t> Compile(std::string_view source) {
    std::string error;
    std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source, &error);
    EXPECT_TRUE(bank) << error;
    return bank.value_or(std::vector<uint8_t>{});
  }
  // A bank file from raw descrambled bytes (index and texts as given).
  static std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain) {
    // The scrambling is its own inverse, so InstallScriptBank gets back exactly the bytes given
    // here.
    odnkit::ScrambleScriptBank(plain);
    return plain;
  }

  fs::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

// Records of an index: bytes 0-7 blank, 8-15 the digits.
std::string Record(std::string_view digits) { return "        " + std::string(digits); }

// One row of the load table. The setup function writes the bank files into a folder the loop has
// just emptied. An empty says means that stderr has to stay silent; otherwise it is matched as the
// text that follows the program's prefix.
struct LoadCase {
  const char* name;
  std::function<void(ScriptBankTest&)> setup;
  bool loaded;
  std::vector<std::string> boxes;  // texts of the error boxes, in order
  std::string says;                // what stderr says of the file (the box names no file)
};

TEST_F(ScriptBankTest, LoadsBothBanksOrShowsTheBoxOfEachThatFails) {
  const std::string kMissing = "エラーコード[0x08579502]", kUnreadable = "エラーコード[0x18579502]";
  const std::vector<uint8_t> good = Compile("@script 0\n%SetFlag(1);\n");
  auto both = [good](ScriptBankTest& t) {
    t.Write("data02.odn", good);
    t.Write("data03.odn", good);
  };
  auto system = [good](ScriptBankTest& t) { t.Write("data02.odn", good); };
  // The system bank stays good here, so the one box expected can only come from the scenario bank.
  auto scenario = [good](ScriptBankTest& t, const std::vector<uint8_t>& bad) {
    t.Write("data02.odn", good);
    t.Write("data03.odn", bad);
  };
  // Has no ffffffff record, so the index never ends.
  const std::vector<uint8_t> noEnd = Scrambled(Bytes(Record("00000000") + "%A();"));
  // The text "%A();" is 5 bytes long, so offset 6 is the first value past the limit; 5 would still
  // be accepted.
  const std::vector<uint8_t> beyond = Scrambled(Bytes(Record("00000006") + Record("ffffffff") + "%A();"));
  // The texts are 11 bytes long and 0000000A is 10, an offset that would be in range. Only the
  // upper-case digit can cause the refusal.
  const std::vector<uint8_t> upper = Scrambled(Bytes(Record("0000000A") + Record("ffffffff") + "%A();.....x"));
  const LoadCase kCases[] = {
      {"both banks", both, true, {}, ""},
      {"letter case of the names does not matter",
       [good](ScriptBankTest& t) {
         t.Write("DATA02.ODN", good);
         t.Write("Data03.odn", good);
       },
       true, {}, ""},
      {"scenario bank missing", system, false, {kMissing}, "data03.odn is missing"},
      {"both missing: a box for each", [](ScriptBankTest&) {}, false, {kMissing, kMissing},
       "data02.odn is missing\nPim0738: data03.odn is missing"},
      {"a folder of that name cannot be read",
       [system](ScriptBankTest& t) {
         system(t);
         fs::create_directories(t.folder_ / "data03.odn");
       },
       false, {kUnreadable}, "data03.odn is not a regular file"},
      {"an empty file", [scenario](ScriptBankTest& t) { scenario(t, {}); }, false, {kUnreadable},
       "data03.odn is damaged: its index has no end record inside the file"},
      {"an index without end record", [=](ScriptBankTest& t) { scenario(t, noEnd); }, false, {kUnreadable},
       "data03.odn is damaged"},
      {"an offset past the texts", [=](ScriptBankTest& t) { scenario(t, beyond); }, false, {kUnreadable},
       "data03.odn is damaged"},
      {"upper-case digits", [=](ScriptBankTest& t) { scenario(t, upper); }, false, {kUnreadable},
       "data03.odn is damaged"},
  };
  // Repeats the work of SetUp for each row, so that neither files nor recorded dialogs carry over
  // from the row before.
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    ResetScriptTestState();
    // Cleared here so that the check after the load sees only what this load requested.
    gQuitRequested = 0;
    c.setup(*this);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadScriptBanks(), c.loaded);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.says.empty())
      EXPECT_EQ(said, "");
    else
      EXPECT_NE(said.find("Pim0738: " + c.says), std::string::npos) << said;
    EXPECT_EQ(gQuitRequested, c.loaded ? 0 : 1);
    std::vector<std::string> texts;
    for (const platform::RecordedDialog& d : h_->dialogs()) {
      texts.push_back(d.text);
      EXPECT_EQ(d.caption, "ファイルが存在しません。");
      EXPECT_FALSE(d.owned);
      EXPECT_EQ(d.style, platform::kMbOk);
    }
    // Comparing the whole list checks the number of boxes as well as their order: with both files
    // missing, the same text has to appear twice.
    EXPECT_EQ(texts, c.boxes);
    // Whatever was read, the system bank is active with the cursor on its first byte.
    EXPECT_EQ(GetActiveScriptBank(), ScriptBankSystem);
    // This holds for a bank that failed to load too, since base, end and cursor of an empty bank
    // are all equal.
    EXPECT_EQ(gScriptCursor, gScriptBankBase);
  }
}

TEST_F(ScriptBankTest, BankInMemoryIsTheDescrambledFile) {
  // The three escaped bytes are one character in UTF-8. The compiler stores it as the two
  // Shift-JIS bytes looked for at the end of this test.
  const std::vector<uint8_t> file = Compile("@script 0\n%SetFlag(1);\n@script 1\n%SetTitle(\"\xE7\xAC\xAC\");\n");
  Write("data02.odn", file);
  Write("data03.odn", Compile("@script 0\n%SetFlag(2);\n"));
  ASSERT_TRUE(LoadScriptBanks());
  // Scrambling the finished file a second time undoes the first, which gives the expected plain
  // bytes without using the loader's own code.
  std::vector<uint8_t> plain = file;
  odnkit::ScrambleScriptBank(plain);
  EXPECT_EQ(gSystemBank.bytes, plain);
  EXPECT_EQ(gSystemBank.dataStart, 4u * 16u);  // two scripts, the closing record, the end record
  EXPECT_EQ(gScriptBankBase, gSystemBank.bytes.data());
  EXPECT_EQ(gScriptBankEnd, gSystemBank.bytes.data() + plain.size());
  // "第" in Shift-JIS.
  EXPECT_NE(std::string(plain.begin(), plain.end()).find("%SetTitle(\"\x91\xE6\");"), std::string::npos);
}

TEST_F(ScriptBankTest, JumpToScriptLandsOnItsFirstByteOrRefuses) {
  // Script 1 is left out, so its record shares an offset with script 2. "%A(0);\n" is 7 bytes,
  // which makes the offsets 0, 7, 7 and, for the closing record, 14, the size of the texts.
  InstallBankSource(ScriptBankScenario, "@script 0\n%A(0);\n@script 2\n%A(2);\n");
  SelectScriptBank(ScriptBankScenario);
  struct Case {
    int n;
    bool ok;
    std::string at;  // text at the cursor afterwards
  };
  const Case kCases[] = {
      {0, true, "%A(0);\n%A(2);\n"},
      {2, true, "%A(2);\n"},
      {1, true, "%A(2);\n"},  // an empty script runs on into the next
      {3, false, "%A(2);\n"},  // the kit's closing record is no script: the cursor stays
      {-1, false, "%A(2);\n"},
      {1000, false, "%A(2);\n"},
  };
  // The rows depend on their order: the cursor is not reset between them, so a refused jump has to
  // show the text where the last good jump left it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(JumpToScript(c.n), c.ok);
    EXPECT_EQ(TextAtCursor(), c.at);
  }
  // The last good jump was to script 1, whose offset is 7.
  EXPECT_EQ(gScriptCursor, gScriptBankBase + gScenarioBank.dataStart + 7);

  // A bank whose last script is followed directly by the end record, with no closing record.
  ASSERT_TRUE(InstallScriptBank(ScriptBankSystem,
                                Scrambled(Bytes(Record("00000000") + Record("00000003") + Record("ffffffff") +
                                                "%A;%B();"))));
  // The scenario bank was active during the install, so the cursor stays there until this
  // selection.
  SelectScriptBank(ScriptBankSystem);
  // "%A;" takes 3 bytes, so the second record points straight at "%B();".
  ASSERT_TRUE(JumpToScript(1));
  EXPECT_EQ(TextAtCursor(), "%B();");
  ASSERT_TRUE(JumpToScript(0));
  EXPECT_EQ(TextAtCursor(), "%A;%B();");
  // The end record is not among the offsets, so this bank has scripts 0 and 1 only.
  EXPECT_FALSE(JumpToScript(2));
}

// The save loader's re-seek: JumpToScript (n) then SkipCommands (k) makes the (k+1)-th statement next.
TEST_F(ScriptBankTest, JumpAndSkipLandOnTheNextStatement) {
  MarkLog log;
  // Script 2 mixes in '#' lines, indentation and a string holding a ';', none of which may change
  // the count, since only '%' bytes are counted.
  InstallBankSource(ScriptBankScenario,
                    "@script 0\n%Mark(0);\n"
                    "@script 2\n%Mark(1);\n#\n%Mark(2,\"a;b\");\n%Mark(3);\n#\n  %Mark(4);\n%Mark(5);\n");
  SelectScriptBank(ScriptBankScenario);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    log.marks.clear();
    ASSERT_TRUE(JumpToScript(2));
    // With k = 2 the cursor ends just past the '%' of Mark(2). The interpreter goes on to the next
    // '%', so Mark(3) runs, which is k + 1.
    ASSERT_TRUE(SkipCommands(k));
    // Jumping and skipping move the cursor alone, so the position counters are set by hand, as a
    // load would have to do.
    gScriptIndex = 2;
    gStatementCount = k;
    RunScriptCommand();
    EXPECT_EQ(log.marks, std::vector<int>{k + 1});
    EXPECT_EQ(gStatementCount, k + 1);
  }
}

TEST_F(ScriptBankTest, SkipsCountBytesAndStopAtTheBankEnd) {
  struct Case {
    const char* name;
    std::string text;
    size_t from;  // cursor offset in the text
    uint8_t c;
    int n;
    bool ok;
    std::string at;
  };
  // For "%A();%B();%C();" with n = 2 the '%' bytes found are at 0 and 5, so the cursor ends at 6,
  // on "B();%C();". Rows that run out of matches expect empty text, because the cursor then stays
  // at the bank end.
  const Case kCases[] = {
      {"n 0 does not move", "%A();%B();", 2, '%', 0, true, "();%B();"},
      {"negative n does not move", "%A();%B();", 2, '%', -4, true, "();%B();"},
      {"'#' 0 does not move", "#%A();#", 0, '#', 0, true, "#%A();#"},
      {"a cursor on '#' moves one byte", "#%A();#", 0, '#', 1, true, "%A();#"},
      {"past the second '#'", "%T();\n#\n%A();\n#\n%B();", 4, '#', 2, true, "\n%B();"},
      {"a '%' in a string counts", "%A(\"5%\");%B();", 1, '%', 1, true, "\");%B();"},
      {"two statements", "%A();%B();%C();", 0, '%', 2, true, "B();%C();"},
      {"past the end", "%A();%B();", 0, '%', 3, false, ""},
      {"no such byte", "%A();", 0, '#', 1, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InstallBankTexts(ScriptBankSystem, {c.text});
    SelectScriptBank(ScriptBankSystem);
    ASSERT_TRUE(JumpToScript(0));
    // Moves the cursor directly to start in the middle of a statement, which no jump can do.
    gScriptCursor += c.from;
    // Rows for '%' go through SkipCommands and the others through SkipPastChar, so both entry
    // points are covered.
    EXPECT_EQ(c.c == '%' ? SkipCommands(c.n) : SkipPastChar(c.c, c.n), c.ok);
    EXPECT_EQ(TextAtCursor(), c.at);
  }
}

TEST_F(ScriptBankTest, SeekCpStartComparesWholeNamesOnly) {
  const std::string longName(300, 'Q');
  struct Case {
    const char* name;
    std::string text;
    bool found;
    std::string at;
  };
  // A match leaves the cursor on the '(' of CP_Start, so the expected text begins there. A failed
  // search leaves it at the bank end, where the text is empty.
  const Case kCases[] = {
      {"on the '%' of CP_Start itself", "%CP_Start();%A();", true, "();%A();"},
      {"later in the script", "%A(1);\n%B(2);\n%CP_Start();\n%C();", true, "();\n%C();"},
      {"a longer name does not match", "%CP_StartX();%CP_Start(1);", true, "(1);"},
      {"a 300-byte name does not match", "%" + longName + "();%CP_Start();", true, "();"},
      {"a name cut by the bank end", "%CP_Sta", false, ""},
      {"none before the end", "%A();%B();", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InstallBankTexts(ScriptBankSystem, {c.text});
    SelectScriptBank(ScriptBankSystem);
    ASSERT_TRUE(JumpToScript(0));
    EXPECT_EQ(SeekCpStart(), c.found);
    EXPECT_EQ(TextAtCursor(), c.at);
  }
}

TEST_F(ScriptBankTest, CallScenarioScriptAndReturn) {
  MarkLog log;
  InstallBankSource(ScriptBankSystem, "@script 0\n%A();\n%Mark(100);\n");
  InstallBankSource(ScriptBankScenario,
                    "@script 0\n%Mark(0);\n"
                    "@script 1\n%Mark(10);\n%CP_Start();\n%Mark(11);\n"
                    "@script 2\n%Mark(20);\n");
  SelectScriptBank(ScriptBankSystem);
  ASSERT_TRUE(JumpToScript(0));
  // Leaves the cursor inside %A, just past its '%', as if that statement were running. After the
  // return Mark(100) has to be the next to run.
  SkipCommands(1);
  const uint8_t* caller = gScriptCursor;
  // Three different values, so that a mixed-up order in gCallReturn would show.
  gScriptIndex = 4;
  gStatementCount = 7;
  gMessageIndex = 3;

  ASSERT_TRUE(CallScenarioScript(1));
  EXPECT_EQ(gCallReturnCursor, caller);
  EXPECT_EQ(gCallReturn, (std::array<int32_t, 4>{4, 7, 3, 1}));
  EXPECT_EQ(gCallReturnBank, ScriptBankSystem);
  EXPECT_EQ(gMessageIndex, 0);
  EXPECT_EQ(gInCalledScript, 1);
  EXPECT_EQ(GetActiveScriptBank(), ScriptBankScenario);
  EXPECT_EQ(gScriptIndex, 1);
  EXPECT_EQ(gStatementCount, 0);
  // The cursor is on the '(' of CP_Start, so the next '%' belongs to Mark(11). Mark(10) stands
  // before CP_Start and must not run.
  RunScriptCommand();
  EXPECT_EQ(log.marks, std::vector<int>{11});  // the statement after CP_Start

  ASSERT_TRUE(ReturnFromCalledScript());
  EXPECT_EQ(gScriptCursor, caller);
  EXPECT_EQ(gCallReturnCursor, nullptr);
  EXPECT_EQ(GetActiveScriptBank(), ScriptBankSystem);
  // The position ints are the caller's business (CP_End restores them).
  EXPECT_EQ(gScriptIndex, 1);
  // The 1 comes from running Mark(11) after the call had set the count to 0.
  EXPECT_EQ(gStatementCount, 1);
  RunScriptCommand();
  EXPECT_EQ(log.marks, (std::vector<int>{11, 100}));
  // The first return cleared the saved cursor, so a second one is refused and leaves the cursor
  // alone.
  EXPECT_FALSE(ReturnFromCalledScript());
  EXPECT_EQ(TextAtCursor(), ";\n");  // still on the ';' of Mark(100)

  // No script 7: nothing changes. No CP_Start up to the bank's end: the script is entered at its start.
  gScriptIndex = 9;
  EXPECT_FALSE(CallScenarioScript(7));
  EXPECT_EQ(GetActiveScriptBank(), ScriptBankSystem);
  EXPECT_EQ(gScriptIndex, 9);
  EXPECT_EQ(gInCalledScript, 1);  // left from the first call; ReturnFromCalledScript does not clear it
  // The seek only goes forward, so the CP_Start of script 1, which lies before script 2, is not
  // found.
  ASSERT_TRUE(CallScenarioScript(2));
  RunScriptCommand();
  EXPECT_EQ(log.marks, (std::vector<int>{11, 100, 20}));
}

TEST_F(ScriptBankTest, LookupListIndexFindsNamesOnTheFirst101Lines) {
  std::string list;
  // Writes n0 to n101, one name more than the 101 lines searched.
  for (int i = 0; i < 102; ++i) list += "n" + std::to_string(i) + "\n";
  Write("data01.lst", Bytes(list));
  Write("crlf.lst", Bytes("a\r\nb\r\n"));
  Write("short.lst", Bytes("a\nb\n"));
  // The lines hold 300, 1, 254 and 255 bytes, which puts names on both sides of the 254-byte
  // limit. That "b" is found as entry 1 shows that an overlong line still counts as a single line.
  Write("long.lst", Bytes(std::string(300, 'x') + "\nb\n" + std::string(254, 'y') + "\n" + std::string(255, 'z') +
                          "\n"));
  Write("noend.lst", Bytes("a\nlast"));
  Write("empty.lst", {});
  struct Case {
    const char* name;
    std::string find, list;
    int base;
    int want;
  };
  const Case kCases[] = {
      {"first line", "n0", "data01.lst", 10, 10},
      {"the 101st line", "n100", "data01.lst", 10, 110},
      {"the 102nd line is not searched", "n101", "DATA01.LST", 10, -1},
      {"base 0", "n5", "data01.lst", 0, 5},
      {"names are exact", "n1 ", "data01.lst", 10, -1},
      {"a CR before the line feed belongs to the name", "a", "crlf.lst", 10, -1},
      {"the list ends first", "c", "short.lst", 10, -1},
      {"an empty name at the end of the list", "", "short.lst", 10, -1},
      {"a missing list", "a", "data05.lst", 0, -1},
      {"an empty list", "a", "empty.lst", 0, -1},
      {"the line after an overlong one", "b", "long.lst", 0, 1},
      {"an overlong line never matches", std::string(300, 'x'), "long.lst", 0, -1},
      {"a line of 254 bytes is a name", std::string(254, 'y'), "long.lst", 0, 2},
      {"a line of 255 bytes is not", std::string(255, 'z'), "long.lst", 0, -1},
      {"the last line without its line feed", "last", "noend.lst", 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The result is the base plus the line number from 0: n100 with base 10 gives 110.
    EXPECT_EQ(LookupListIndex(c.find, c.list, c.base), c.want);
  }
}

// The start-up path with banks that odnpack built from text: the first frame tick runs the first
// command of system script 0.
TEST_F(ScriptBankTest, FirstTickRunsTheFirstCommandOfSystemScriptZero) {
  const fs::path source = folder_ / "system.txt";
  // Script 1 comes first in the source, so a run that begins with Mark(1) shows that the start
  // goes by script number and not by place in the text.
  ASSERT_TRUE(odnkit::WriteFileBytes(source, Bytes("// System scripts.\n"
                                                   "@script 1\n%Mark(2);\n"
                                                   "@script 0  // the first to run\n"
                                                   "%Mark(1);\n%Mark(3);\n")));
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "scenario.txt", Bytes("@script 0\n%Mark(9);\n")));
  for (const auto& [bank, text] : {std::pair{"data02.odn", "system.txt"}, std::pair{"data03.odn", "scenario.txt"}}) {
    std::ostringstream out, err;
    const std::vector<std::string> args = {"script", (folder_ / bank).string(), (folder_ / text).string()};
    ASSERT_EQ(odnkit::RunOdnpack(args, out, err), 0) << err.str();
  }
  odnkit::SystemIniContent ini;
  ini.title = "Pim0738";
  ASSERT_TRUE(odnkit::WriteSystemIni(folder_ / "System.ini", ini));

  // Each Mark records how many frame ticks had begun; the first one ends the run after its tick. The
  // message loop polls once without finding a message before each tick.
  std::vector<std::pair<int, size_t>> marks;
  size_t ticks = 0;
  h_->SetIdleHook([&] { ++ticks; });
  SetTestCommand("Mark", [&](const ScriptCommand& c) {
    marks.emplace_back(c.n[0], ticks);
    // Ends the run from inside the first Mark, so Mark(3) must not appear in the list.
    gQuitRequested = 1;
    return int(CommandResultContinue);
  });
  EXPECT_EQ(RunEngine(), 0);
  EXPECT_EQ(marks, (std::vector<std::pair<int, size_t>>{{1, 1}}));
  // No dialogs means that both packed banks loaded without an error box.
  EXPECT_TRUE(h_->dialogs().empty());
}

}  // namespace
