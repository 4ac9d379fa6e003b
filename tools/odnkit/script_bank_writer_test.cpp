/*
 * Tests the script bank and name list writers through their functions and through the odnpack
 * command line. The script tests compile source text, then descramble the bank and read it through
 * its index, or list it and compile the listing again. Refusals are checked by the start of their
 * message, so the line number in it is tested as well. The command tests write their sources to a
 * temporary folder that the fixture creates and removes around each test.
 */
#include "tools/odnkit/script_bank_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "format/odn_format.h"
#include "tools/odnkit/archive_index.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/name_list_writer.h"
#include "tools/odnkit/odnpack.h"

namespace fs = std::filesystem;

namespace odnkit {
namespace {

// The bank's scripts, descrambled, through the kit's index reader.
std::vector<std::string> Scripts(std::vector<uint8_t> bank) {
  // The scrambling covers the index too, so it has to be undone before the index can be read. The
  // bank is a parameter by value, which leaves the caller's bytes scrambled.
  ScrambleScriptBank(bank);
  std::optional<OdnIndex> index = ReadOdnIndex(bank, OdnOffsetMode::kRelative);
  // ASSERT_TRUE needs a function that returns void, so this one records the failure and leaves by
  // the check below, before the index is used.
  EXPECT_TRUE(index);
  std::vector<std::string> texts;
  if (!index) return texts;
  for (const OdnIndexEntry& e : index->entries)
    texts.emplace_back(reinterpret_cast<const char*>(bank.data() + e.position), size_t(e.size));
  return texts;
}

// The sections stand out of order and number 1 is left out, so the result must be sorted by number
// with an empty script in the gap. The "//" inside the two strings must survive, while the
// comments go together with the blanks before them.
TEST(ScriptBankWriter, SectionsBecomeScriptsWithCommentsDropped) {
  std::string error;
  const std::optional<std::vector<uint8_t>> bank = CompileScriptBank(
      "// A bank for the test.\r\n"
      "\n"
      "@script 2   // the second\n"
      "%SetFlag(2);\n"
      "@script 0\n"
      "%GetFlag(1);   // a test\n"
      "#\n"
      "\t%SetTitle(\"\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA9\xB1 // not a comment\");\n"
      "#   // the false case\n"
      "  %SetURL(\"http://example.org/\");\n"
      "\xE3\x80\x80%SetFlag(3);\n",
      &error);
  ASSERT_TRUE(bank) << error;
  // "第一話" in Shift-JIS; the full-width space (81 40) between statements is kept.
  const std::vector<std::string> want = {
      "%GetFlag(1);\n#\n\t%SetTitle(\"\x91\xE6\x88\xEA\x98\x62 // not a comment\");\n#\n"
      "  %SetURL(\"http://example.org/\");\n\x81\x40%SetFlag(3);\n",
      "",
      "%SetFlag(2);\n",
  };
  EXPECT_EQ(Scripts(*bank), want);
  // The scrambling: byte i of the file is byte i of the archive XOR (0xA7 - i).
  std::vector<uint8_t> plain = *bank;
  ScrambleScriptBank(plain);
  // The XOR of a scrambled byte with its plain byte gives back the byte used for scrambling: 0xA7
  // at index 0, 0xA5 at index 2. The cast keeps the falling value within one byte.
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(uint8_t((*bank)[i] ^ plain[i]), uint8_t(kScriptBankXorStart - i)) << i;
}

TEST(ScriptBankWriter, RefusesWhatTheEngineWouldMisread) {
  struct Case {
    const char* name;
    std::string source;
    std::string message;  // the start of the error after "source:"
  };
  const Case kCases[] = {
      {"no section", "// nothing\n", "no @script section"},
      {"a statement before the first section", "%SetFlag(1);\n@script 0\n", "source:1: a statement before"},
      {"a stray word", "@script 0\nSetFlag(1);\n", "source:2: text outside a statement"},
      {"a missing ';' runs into the next statement", "@script 0\n%SetFlag(1)\n%SetFlag(2);\n",
       "source:3: '%' inside the statement of line 2"},
      {"a '#' inside a statement", "@script 0\n%SetFlag(1 #);\n", "source:2: '#' inside the statement"},
      {"a '%' in a string", "@script 0\n%SetTitle(\"100%\");\n", "source:2: '%' inside a string"},
      {"a '#' in a string", "@script 0\n%SetTitle(\"#1\");\n", "source:2: '#' inside a string"},
      {"a string not closed on its line", "@script 0\n%SetTitle(\"abc);\n", "source:2: a string is not closed"},
      {"a quote followed by a blank", "@script 0\n%A(\"ab\" ,1);\n", "source:2: write ',' or ')' right after"},
      {"a quote followed by ';'", "@script 0\n%A(\"ab\";\n", "source:2: write ',' or ')' right after"},
      {"a name with a blank", "@script 0\n%Set Flag(1);\n", "source:2: ' ' in the command name"},
      {"a name without '('", "@script 0\n%CP_Start;\n", "source:2: ';' in the command name"},
      {"a name at the line end", "@script 0\n%CP_Start\n(1);\n", "source:2: the command name '%CP_Start' is not"},
      {"an empty name", "@script 0\n%(1);\n", "source:2: a statement without a command name"},
      {"a 64-byte name", "@script 0\n%" + std::string(64, 'A') + "(1);\n", "source:2: the command name"},
      {"a statement ended by the next section", "@script 0\n%A(1,\n@script 1\n", "source:2: the statement is not ended"},
      {"a statement ended by the file end", "@script 0\n%A(1,\n2)", "source:2: the statement is not ended"},
      {"a bad header", "@script x\n", "source:1: write a section header as '@script N'"},
      {"a number too large", "@script 10000\n", "source:1: write a section header"},
      {"text after the number", "@script 3 main\n", "source:1: write a section header"},
      {"a number given twice", "@script 3\n@script 3\n", "source:2: script 3 was given before, at source:1"},
      {"a character without Shift-JIS", "@script 0\n%SetTitle(\"\xF0\x9F\x98\x80\");\n", "source:2: '"},
      {"text that is not UTF-8", "@script 0\n%SetTitle(\"\xFF\");\n", "source:2: the text is not UTF-8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(CompileScriptBank(c.source, &error));
    // A search limited to position 0 finds the message only at the very start of the error, so the
    // cases may leave out the rest of the wording.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  // A 63-byte name and a lone header are fine.
  EXPECT_TRUE(CompileScriptBank("@script 0\n%" + std::string(63, 'A') + "(1);\n"));
  // A header without lines stores an empty text under its number, which is enough for a bank.
  EXPECT_TRUE(CompileScriptBank("@script 0 // empty\n"));
}

// The listing is not the source again: the header comment is gone, the unused numbers 1 and 2 show
// up as bare headers, and the last line has gained its line feed. What must stay equal is the bank
// compiled from either text.
TEST(ScriptBankWriter, ListingBuildsTheSameBankAgain) {
  const std::string source =
      "@script 0\n%GetFlag(1);\n#\n  %SetTitle(\"\xE7\xAC\xAC\");\n#\n"
      "@script 3  // after a gap\n\n%SetCount(1,2);\n\n"
      "@script 4\n%A();";  // the last line without its line feed
  const std::optional<std::vector<uint8_t>> bank = CompileScriptBank(source);
  ASSERT_TRUE(bank);
  std::string error;
  const std::optional<std::string> listing = PrintScriptBank(*bank, &error);
  ASSERT_TRUE(listing) << error;
  EXPECT_EQ(*listing,
            "@script 0\n%GetFlag(1);\n#\n  %SetTitle(\"\xE7\xAC\xAC\");\n#\n@script 1\n@script 2\n"
            "@script 3\n\n%SetCount(1,2);\n\n@script 4\n%A();\n");
  // Compares the two optionals, so a listing that fails to compile fails the test as well.
  EXPECT_EQ(CompileScriptBank(*listing), bank);
  // A bank that is not one gives a reason instead of text.
  EXPECT_FALSE(PrintScriptBank(std::vector<uint8_t>(10, 0), &error));
  EXPECT_FALSE(error.empty());
}

// All files share one ScriptBankSource, which is how a number used in one.txt is still known when
// three.txt repeats it. The files may come in any order of numbers.
TEST(ScriptBankWriter, SectionsComeFromSeveralFiles) {
  ScriptBankSource source;
  std::string error;
  ASSERT_TRUE(AddScriptSource("@script 1\n%A(1);\n", "one.txt", source, &error)) << error;
  ASSERT_TRUE(AddScriptSource("@script 0\n%A(0);\n", "two.txt", source, &error)) << error;
  EXPECT_FALSE(AddScriptSource("\n@script 1\n", "three.txt", source, &error));
  EXPECT_EQ(error, "three.txt:2: script 1 was given before, at one.txt:1");
  // The refused file stopped at its first header, before any text of its own was stored, so the
  // bank holds just the scripts of the first two files.
  const std::optional<std::vector<uint8_t>> bank = BuildScriptBank(source);
  ASSERT_TRUE(bank);
  EXPECT_EQ(Scripts(*bank), (std::vector<std::string>{"%A(0);\n", "%A(1);\n"}));
}

// The carriage return is dropped, the empty second line stays, and the last name gets the line
// feed that it lacks in the text.
TEST(NameListWriter, OneShiftJisNamePerLine) {
  std::string error;
  const std::optional<std::vector<uint8_t>> list =
      BuildNameListFromText("bg_school\r\n\n\xE6\x9C\x9D\nchar_a", &error);
  ASSERT_TRUE(list) << error;
  const std::string bytes(list->begin(), list->end());
  EXPECT_EQ(bytes, "bg_school\n\n\x92\xA9\nchar_a\n");  // "朝"; an empty line keeps its number

  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::string message;
  };
  // The names n0 to n101 are one more than the 101 that are accepted. They all differ, so the
  // count is the only thing to refuse.
  std::vector<std::string> many(102);
  for (size_t i = 0; i < many.size(); ++i) many[i] = "n" + std::to_string(i);
  // The messages count names from 0. In the last case the second "a" is name 3 and repeats name 0,
  // while the two empty names between them are not taken for duplicates.
  const Case kCases[] = {
      {"more names than the engine searches", many, "102 names: the engine searches only the first 101 lines"},
      {"a line end inside", {"a\rb"}, "name 0 (a\rb): holds a line end"},
      {"too long", {std::string(255, 'x')}, "name 0 (" + std::string(255, 'x') + "): longer than 254"},
      {"a character without Shift-JIS", {"\xF0\x9F\x98\x80"}, "name 0 (\xF0\x9F\x98\x80): has a character"},
      {"twice", {"a", "", "", "a"}, "name 3 (a): already given as name 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(BuildNameList(c.names, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  // Down to 101 names, the largest list accepted; the 254-byte name below is likewise the longest
  // that passes.
  many.pop_back();
  EXPECT_TRUE(BuildNameList(many));
  EXPECT_TRUE(BuildNameList(std::vector<std::string>{std::string(254, 'x')}));
}

// Gives each test an empty folder and runs odnpack inside the test process, with its two output
// streams caught in strings.
class OdnpackScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep tests that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("odnpack_script_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run under the same name may have left behind.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Returns the full path as a string, ready to be used as a command argument.
  std::string Write(const std::string& name, std::string_view text) {
    EXPECT_TRUE(WriteFileBytes(folder_ / name, std::vector<uint8_t>(text.begin(), text.end())));
    return (folder_ / name).string();
  }
  int Run(std::vector<std::string> args) {
    // Both streams are emptied first, so a check after Run sees the output of that run alone.
    out_.str("");
    err_.str("");
    return RunOdnpack(args, out_, err_);
  }
  fs::path folder_;
  std::ostringstream out_, err_;
};

// The expected exit codes are 0 for success, 1 for input that is refused and 2 for a command line
// that doesn't fit, such as a missing source or an option that the command doesn't take.
TEST_F(OdnpackScriptTest, BuildsPrintsAndWritesNameLists) {
  const std::string a = Write("a.txt", "@script 1\n%SetFlag(1);\n");
  const std::string b = Write("b.txt", "// more\n@script 0\n%SetFlag(0);\n");
  const std::string bank = (folder_ / "data02.odn").string();
  ASSERT_EQ(Run({"script", bank, a, b}), 0) << err_.str();
  EXPECT_EQ(out_.str(), bank + ": 2 scripts, numbers 0 to 1\n");
  // The listing follows the script numbers, not the order of the files. The comment at the top of
  // b.txt stands before any section and leaves no trace.
  ASSERT_EQ(Run({"print-script", bank}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "@script 0\n%SetFlag(0);\n@script 1\n%SetFlag(1);\n");

  const std::string bad = Write("bad.txt", "@script 0\n%SetFlag(1)\n%SetFlag(2);\n");
  EXPECT_EQ(Run({"script", bank, bad}), 1);
  EXPECT_EQ(err_.str(), "odnpack script: " + bad + ":3: '%' inside the statement of line 2 (is its ';' missing?)\n");
  EXPECT_EQ(Run({"script", bank}), 2);
  EXPECT_EQ(Run({"script", bank, a, "--raw"}), 2);
  // The argument is a source text, so reading it as a bank must fail with 1: the command line
  // itself is in order.
  EXPECT_EQ(Run({"print-script", a}), 1);  // not a bank
  EXPECT_EQ(Run({"print-script"}), 2);

  const std::string names = Write("names.txt", "bg1\nbg2\n");
  const std::string list = (folder_ / "data01.lst").string();
  ASSERT_EQ(Run({"names", list, names}), 0) << err_.str();
  EXPECT_EQ(out_.str(), list + ": 2 names\n");
  // The name list is plain text on disk, so its bytes are compared without descrambling.
  EXPECT_EQ(ReadFileBytes(list), (std::vector<uint8_t>{'b', 'g', '1', '\n', 'b', 'g', '2', '\n'}));
  EXPECT_EQ(Run({"names", list}), 2);

  ASSERT_EQ(Run({"help"}), 0);
  EXPECT_NE(out_.str().find("odnpack script OUT.odn SOURCE.txt..."), std::string::npos);
  EXPECT_NE(out_.str().find("@script N"), std::string::npos);
}

}  // namespace
}  // namespace odnkit
