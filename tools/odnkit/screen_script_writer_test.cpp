/*
 * Compiles small sources and checks the entries, the scrambling and the listing that leads back to
 * the same file, then tries accepted and refused statements, and last runs the odnpack commands on
 * real files in a temporary folder. Entries are looked at through the kit's own index reader,
 * after the scrambling has been undone.
 */
#include "tools/odnkit/screen_script_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "format/odn_format.h"
#include "tools/odnkit/archive_index.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/odnpack.h"

namespace fs = std::filesystem;

namespace odnkit {
namespace {

// Takes the file by value because it is unscrambled in place; the caller's bytes stay scrambled
// for later comparisons.
std::vector<std::string> Entries(std::vector<uint8_t> file) {
  ScrambleScreenScripts(file);
  std::optional<OdnIndex> index = ReadOdnIndex(file, OdnOffsetMode::kRelative);
  EXPECT_TRUE(index);
  std::vector<std::string> texts;
  // EXPECT_TRUE does not end the function, so a missing index has to be caught before the loop
  // uses it.
  if (!index) return texts;
  for (const OdnIndexEntry& e : index->entries)
    texts.emplace_back(reinterpret_cast<const char*>(file.data() + e.position), size_t(e.size));
  return texts;
}

TEST(ScreenScriptWriter, SectionsBecomeEntriesClosedByTheirEnd) {
  std::string error;
  const std::string source =
      "// Menus for the test.\n"
      "@entry 2  // the second\n"
      "%SetRbutton(3);\n"
      "@entry 0\n"
      "%LoadFile(0,3);   // the parts sheet\n"
      "%IfFlag(4,0);\n"
      "  %SetMenu(10,20,100,30,0,0,5,0);\n"
      "%else;\n"
      "  %SetPartsWait(\"1,2,3\",\"\xE7\xAC\xAC\");\n"
      "%endif;\n";
  const std::optional<std::vector<uint8_t>> file = CompileScreenScripts(source, &error);
  ASSERT_TRUE(file) << error;
  // Entry 1 has no section and is just its end mark. The sections were given as 2, then 0, and
  // come out by number. Comments vanish together with the blanks before them, while the
  // indentation stays; the UTF-8 bytes E7 AC AC become the Shift-JIS bytes 91 E6.
  const std::vector<std::string> want = {
      "%LoadFile(0,3);\n%IfFlag(4,0);\n  %SetMenu(10,20,100,30,0,0,5,0);\n%else;\n"
      "  %SetPartsWait(\"1,2,3\",\"\x91\xE6\");\n%endif;\n$",
      "$",
      "%SetRbutton(3);\n$",
  };
  EXPECT_EQ(Entries(*file), want);
  // Byte i of the file is byte i of the archive XOR (0x6C - i), over the whole file.
  std::vector<uint8_t> plain = *file;
  ScrambleScreenScripts(plain);
  // XOR of scrambled and plain bytes leaves the key itself. The cast makes it wrap: with a start
  // of 0x6C, byte 108 has key 0 and byte 109 has key 0xFF.
  for (size_t i = 0; i < plain.size(); ++i)
    ASSERT_EQ(uint8_t((*file)[i] ^ plain[i]), uint8_t(kScreenScriptXorStart - i)) << i;

  // The listing builds the same file again, the empty entry included.
  const std::optional<std::string> listing = PrintScreenScripts(*file, &error);
  ASSERT_TRUE(listing) << error;
  EXPECT_EQ(listing->substr(0, 9), "@entry 0\n");
  const std::optional<std::vector<uint8_t>> again = CompileScreenScripts(*listing, &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *file);
}

TEST(ScreenScriptWriter, RefusesWhatTheEngineWouldMisread) {
  // Twenty commas separate 21 arguments, one too many even though all are empty.
  const std::string twentyOne = "%SetValue(" + std::string(20, ',') + ");\n";
  // Nineteen commas outside the string make exactly 20 arguments; the two inside it must not
  // count, or this would be refused.
  const std::string twenty = "%SetValue(\"a,b,c\"" + std::string(19, ',') + ");\n";
  // One byte more than the longest name of 255.
  const std::string longName = "%" + std::string(256, 'A') + "(1);\n";
  struct Case {
    std::string body;
    bool ok;
  };
  // In the nested case the first endif closes the inner block, so the else after it belongs to the
  // outer one. A missing ';' shows up at the next '%', which may not stand inside a statement. The
  // last case proves that a line end between arguments is allowed.
  const Case cases[] = {
      {"%SetMenu(1,2);\n", true},
      {twenty, true},
      {"%IfFlag(1,0);\n%IfOmake(0,1,0);\n%endif;\n%else;\n%endif;\n", true},
      {"SetMenu(1,2);\n", false},          // text outside a statement
      {"%SetMenu;\n", false},              // no '('
      {"%Set Menu(1);\n", false},          // a blank in the name
      {"%SetMenu(1,2)\n%SetRbutton(1);\n", false},  // a missing ';'
      {"%SetMenu(1$);\n", false},
      {"%Load(\"a;b\");\n", false},
      {twentyOne, false},
      {longName, false},
      {"%IfFlag(1,0);\n%SetMenu(1);\n", false},  // no endif
      {"%endif;\n", false},
      {"%IfFlag(1,0);\n%else;\n%else;\n%endif;\n", false},
      {"%SetMenu(\"\xF0\x9F\x98\x80\");\n", false},  // no Shift-JIS code
      {"%SetMenu(1,\n2);\n", true},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CompileScreenScripts("@entry 0\n" + c.body, &error).has_value(), c.ok) << c.body << error;
    if (!c.ok) {
      EXPECT_NE(error.find("source:"), std::string::npos) << error;
    }
  }
  std::string error;
  // In turn: a statement before any section, a number given twice, a number above 9999, and a
  // source with no section at all.
  EXPECT_FALSE(CompileScreenScripts("%SetMenu(1);\n@entry 0\n", &error));
  EXPECT_FALSE(CompileScreenScripts("@entry 0\n@entry 0\n", &error));
  EXPECT_FALSE(CompileScreenScripts("@entry 10000\n", &error));
  EXPECT_FALSE(CompileScreenScripts("// nothing\n", &error));
}

bool WriteText(const fs::path& path, std::string_view text) {
  return WriteFileBytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(ScreenScriptWriter, OdnpackWritesAndPrintsTheFile) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("pim-screens-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  ASSERT_TRUE(WriteText(folder / "a.txt", ("@entry 1\n%SetRbutton(7);\n")));
  ASSERT_TRUE(WriteText(folder / "b.txt", ("@entry 0\n%ResetAll();\n")));
  std::ostringstream out, err;
  // The file with entry 1 comes before the one with entry 0, so the listing below also shows that
  // order on the command line does not matter.
  const std::vector<std::string> build = {"screens", (folder / "data06.odn").string(), (folder / "a.txt").string(),
                                          (folder / "b.txt").string()};
  ASSERT_EQ(RunOdnpack(build, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("2 entries"), std::string::npos) << out.str();
  std::ostringstream listing;
  const std::vector<std::string> print = {"print-screens", (folder / "data06.odn").string()};
  ASSERT_EQ(RunOdnpack(print, listing, err), 0) << err.str();
  EXPECT_EQ(listing.str(), "@entry 0\n%ResetAll();\n@entry 1\n%SetRbutton(7);\n");
  // A duplicate entry over two files names both places.
  std::ostringstream err2;
  // Passing one source twice is enough to give entry 1 two origins.
  const std::vector<std::string> twice = {"screens", (folder / "x.odn").string(), (folder / "a.txt").string(),
                                          (folder / "a.txt").string()};
  EXPECT_EQ(RunOdnpack(twice, out, err2), 1);
  EXPECT_NE(err2.str().find("given before"), std::string::npos) << err2.str();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace odnkit
