#include "engine/screens/screen_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/animations.h"
#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/menu_screens.h"
#include "engine/script/variables.h"
#include "format/odn_format.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"

namespace fs = std::filesystem;

namespace {

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

class ScreenScriptTest : public engine_fixture::EngineTest {
 public:
  // Entries as raw texts (each gets its '$'), so that texts the kit would refuse can be tried.
  void WriteEntries(const std::vector<std::string>& texts) {
    const std::optional<std::vector<uint8_t>> file = odnkit::BuildScreenScripts(texts);
    ASSERT_TRUE(file);
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", *file));
  }
  // Runs one entry and tells which of buttons 0-9 it set (a digit per button).
  std::string RunAndMark(const std::string& text) {
    WriteEntries({text});
    gMenuButtons.fill(MenuButton{});
    EXPECT_TRUE(RunMenuScript(0, 0));
    std::string marks;
    for (int i = 0; i < 10; ++i)
      if (gMenuButtons[size_t(i)].flags != 0) marks += char('0' + i);
    return marks;
  }
};

// "%SetMenu(0,0,0,0,0,0,0,i);" marks button i.
std::string Mark(int i) { return "%SetMenu(0,0,0,0,0,0,0," + std::to_string(i) + ");"; }

TEST(ScreenStatement, ArgumentsNamesAndEnds) {
  struct Case {
    std::string text;
    std::ptrdiff_t used;
    std::string name;
    std::vector<int32_t> args;  // the first ones; the rest must be 0
  };
  const std::string longName(300, 'N');
  const Case cases[] = {
      {"%SetMenu(1,,3);", 15, "SetMenu", {1, 0, 3}},
      {"  \r\n%A(-5);rest", 11, "A", {5}},
      {"%A( 1 2 ,x7);", 13, "A", {12, 7}},
      {"%endif;%B(4);", 7, "endif", {}},
      {"%else(9);", 9, "else", {9}},
      {"%A(4294967306);", 15, "A", {10}},  // 32 bits that wrap
      {"%A(" + std::string(21, ',') + "1);", 27, "A", {}},  // the 22nd argument is dropped
      {"%A(" + std::string(19, ',') + "8);", 25, "A", std::vector<int32_t>(19, 0)},
      {"%" + longName + "(1);", 305, "", {1}},  // a cut name matches nothing
      {"$%A(1);", -1, "", {}},
      {"remark $ %A(1);", -1, "", {}},
      {"%A(1,2", -1, "", {}},
      {"%Name", -1, "", {}},
      {"", -1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    ScreenStatement s;
    s.args.fill(77);
    const std::ptrdiff_t used = ParseScreenStatement(Bytes(c.text), s);
    EXPECT_EQ(used, c.used);
    if (used < 0) continue;
    EXPECT_EQ(s.Name(), c.name);
    std::vector<int32_t> want = c.args;
    want.resize(kScreenArgumentCount, 0);
    if (c.text.find(std::string(19, ',') + "8") != std::string::npos) want[19] = 8;
    EXPECT_EQ(std::vector<int32_t>(s.args.begin(), s.args.end()), want);
  }
}

TEST_F(ScreenScriptTest, IfBlocksRunTheirBranches) {
  gFlags[3] = 1;
  gCounters[5] = 20;
  gCounters[6] = 7;
  gLongCounters[9] = -4;
  gOmakeFlags[0][2] = 1;
  struct Case {
    std::string text;
    std::string marks;
  };
  const Case cases[] = {
      {"%IfFlag(3,0);" + Mark(1) + "%else;" + Mark(2) + "%endif;" + Mark(3), "13"},
      {"%IfFlag(3,1);" + Mark(1) + "%else;" + Mark(2) + "%endif;" + Mark(3), "23"},
      {"%IfFlag(3,2);" + Mark(1) + "%else;" + Mark(2) + "%endif;", "2"},  // want 2 is never true
      {"%IfFlag(4,1);" + Mark(1) + "%endif;" + Mark(3), "13"},
      // A false block without else is skipped whole, its nested block and endif included.
      {"%IfFlag(4,0);" + Mark(1) + "%IfFlag(3,0);" + Mark(2) + "%else;" + Mark(4) + "%endif;" + Mark(5) +
           "%endif;" + Mark(6),
       "6"},
      // A nested block inside a running branch, and the outer else passed over.
      {"%IfFlag(3,0);%IfCounter(6,7,1);" + Mark(1) + "%else;" + Mark(2) + "%endif;" + Mark(3) + "%else;" + Mark(4) +
           "%IfFlag(3,0);" + Mark(5) + "%endif;%endif;" + Mark(6),
       "136"},
      {"%IfCounter(6,8,0);" + Mark(1) + "%endif;%IfCounter(6,7,2);" + Mark(2) + "%endif;", "1"},
      {"%IfCounter(5,3,3);" + Mark(1) + "%else;" + Mark(2) + "%endif;", "2"},  // op 3 and counter 20
      {"%IfCounter(6,7,3);" + Mark(1) + "%endif;%IfCounter(6,0,4);" + Mark(2) + "%endif;", "1"},
      {"%IfLCounter(9,0,0);" + Mark(1) + "%endif;%IfLCounter(10,0,2);" + Mark(2) + "%endif;", "1"},
      {"%IfOmake(0,2,0);" + Mark(1) + "%endif;%IfOmake(1,2,0);" + Mark(2) + "%endif;%IfOmake(3,2,1);" + Mark(3) +
           "%endif;%IfOmake(0,1024,1);" + Mark(4) + "%endif;",
       "1"},
      {"%IfFlag(100,1);" + Mark(1) + "%else;" + Mark(2) + "%endif;", "2"},  // out of range: false
      // else and endif outside a block are ignored; a keyword in other letter case too.
      {"%else;" + Mark(1) + "%endif;" + Mark(2) + "%setmenu(0,0,0,0,0,0,0,3);%SETMENU(0,0,0,0,0,0,0,4);", "12"},
      // A block without endif ends with its entry.
      {"%IfFlag(3,0);" + Mark(1), "1"},
      {"%IfFlag(3,1);" + Mark(1), ""},
      // Keywords that act only outside If-blocks are passed over inside them.
      {"%IfFlag(3,0);%SetPageButton(0,0,0,0,0,0,0,1);" + Mark(2) + "%endif;%SetPageButton(0,0,0,0,0,0,0,3);",
       "23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RunAndMark(c.text), c.marks);
  }
}

TEST_F(ScreenScriptTest, DeepBlocksAreBoundedAndReadingGoesOn) {
  gFlags[0] = 1;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "%IfFlag(0,0);";
  text += Mark(1);
  for (int i = 0; i < 200; ++i) text += "%endif;";
  text += Mark(2);
  // Blocks past the depth limit are passed over whole; the statement after the outer endif runs.
  EXPECT_EQ(RunAndMark(text), "2");
  std::string shallow;
  for (int i = 0; i < kMenuIfDepthLimit; ++i) shallow += "%IfFlag(0,0);";
  shallow += Mark(1);
  for (int i = 0; i < kMenuIfDepthLimit; ++i) shallow += "%endif;";
  EXPECT_EQ(RunAndMark(shallow + Mark(2)), "12");
}

TEST_F(ScreenScriptTest, EntriesAreFoundByNumberAndEndAtTheirEnd) {
  WriteEntries({Mark(0), "", Mark(2) + "remark" + Mark(3)});
  EXPECT_TRUE(RunMenuScript(2, 0));
  EXPECT_EQ(gMenuButtons[2].flags, 1);
  EXPECT_EQ(gMenuButtons[3].flags, 1);
  EXPECT_EQ(gMenuButtons[0].flags, 0) << "the next entry is not run";
  gMenuButtons.fill(MenuButton{});
  // "$" alone, and entries the index lacks, run nothing and succeed.
  for (int entry : {1, 3, 1000, -1}) EXPECT_TRUE(RunMenuScript(entry, 0)) << entry;
  for (const MenuButton& b : gMenuButtons) EXPECT_EQ(b.flags, 0);
  // An entry without its '$', and a statement cut by the file's end, end with the file, never past it.
  odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
  const std::string text = Mark(5) + "%IfFlag(0,1);" + Mark(6) + "%SetMenu(1,2";
  writer.AddEntry(Bytes(text));
  std::vector<uint8_t> file = writer.Build().value();
  odnkit::ScrambleScreenScripts(file);
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", file));
  EXPECT_TRUE(RunMenuScript(0, 0));
  EXPECT_EQ(gMenuButtons[5].flags, 1);
  EXPECT_EQ(gMenuButtons[6].flags, 1);
  EXPECT_EQ(gMenuButtons[2].x, 0);
  EXPECT_TRUE(h_->dialogs().empty());
}

// A damaged file leaves the screen empty, never a read past it, and stderr names the file and entry.
TEST_F(ScreenScriptTest, DamagedFilesAreReportedWithTheirEntry) {
  enum class Damage { None, Empty, OffsetPastEnd, NoEndRecord };
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "%IfFlag(0,0);";
  struct Case {
    const char* name;
    Damage damage;
    std::string text;
    const char* says;
  };
  const Case kCases[] = {
      {"empty file", Damage::Empty, Mark(1) + "$", "data06.odn entry 0"},
      {"offset past the end", Damage::OffsetPastEnd, Mark(1) + "$", "data06.odn entry 0"},
      {"no end record", Damage::NoEndRecord, Mark(1) + "$", "data06.odn entry 0"},
      {"100,000 nested If-blocks", Damage::None, deep + Mark(1) + "$", "data06.odn entry 0 nests"},
      {"no end mark", Damage::None, Mark(1) + "%SetMenu(1,2", "data06.odn entry 0 runs"},
  };
  gFlags[0] = 1;  // every IfFlag(0,0) holds, so the blocks nest
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file;
    if (c.damage != Damage::Empty) {
      odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
      writer.AddEntry(Bytes(c.text));
      file = writer.Build().value();
      // Record 0, its closing record and the end record, digits in bytes 8-15 of each.
      if (c.damage == Damage::OffsetPastEnd) std::memcpy(file.data() + 8, "0fffff00", 8);
      if (c.damage == Damage::NoEndRecord) std::memcpy(file.data() + 40, "00000000", 8);
    }
    odnkit::ScrambleScreenScripts(file);
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", file));
    gMenuButtons.fill(MenuButton{});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunMenuScript(0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_TRUE(h_->dialogs().empty());
  }
  // An undamaged file says nothing.
  WriteEntries({Mark(1)});
  testing::internal::CaptureStderr();
  EXPECT_TRUE(RunMenuScript(0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A file far larger than any game's is refused before it fills the memory, with the missing-file box.
TEST_F(ScreenScriptTest, AnOversizedFileIsRefusedWithTheBox) {
  WriteEntries({Mark(1)});
  fs::resize_file(folder_ / "data06.odn", (64u << 20) + 1);  // sparse: no disk is used
  gMenuButtons.fill(MenuButton{});
  EXPECT_FALSE(RunMenuScript(0, 0));
  ASSERT_EQ(h_->dialogs().size(), 1u);
  EXPECT_NE(h_->dialogs()[0].text.find("[0x17854606]"), std::string::npos);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(gMenuButtons[1].flags, 0);
}

TEST_F(ScreenScriptTest, AMissingFileShowsOneBoxAndTouchesNoTable) {
  gMenuButtons[4].flags = 9;
  EXPECT_FALSE(RunMenuScript(0, 0));
  ASSERT_EQ(h_->dialogs().size(), 1u);
  EXPECT_NE(h_->dialogs()[0].text.find("[0x17854606]"), std::string::npos);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(gMenuButtons[4].flags, 9);
}

}  // namespace
