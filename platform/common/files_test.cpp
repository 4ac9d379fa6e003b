#include "platform/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/headless.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallHeadless();
    root_ = fs::temp_directory_path() / ("pim-files-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data" / "Sub");
    fs::create_directories(root_ / "snd");
    Touch(root_ / "System.ini");
    Touch(root_ / "Data" / "Save01.odn");
    Touch(root_ / "Data" / "Sub" / "deep.txt");
    Touch(root_ / "snd" / u8"ソ.ogg");
    platform::SetGameFolder(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
  fs::path root_;
};

// Shift-JIS for "ソ": its trail byte is 0x5C, the backslash.
const std::string kSo = "\x83\x5C";

TEST_F(GameFolderTest, ResolvesGameNames) {
  struct Case {
    std::string name;
    std::optional<std::string> want;  // relative to the game folder
  };
  const Case cases[] = {
      {"System.ini", "System.ini"},
      {"system.INI", "System.ini"},
      {"data\\save01.odn", "Data/Save01.odn"},
      {"DATA/SAVE01.ODN", "Data/Save01.odn"},
      {"data\\sub\\DEEP.txt", "Data/Sub/deep.txt"},
      {"data\\\\save01.odn", "Data/Save01.odn"},
      {".\\System.ini", "System.ini"},
      {"snd\\" + kSo + ".ogg", "snd/ソ.ogg"},
      {"snd\\" + kSo + ".OGG", "snd/ソ.ogg"},
      {"missing.odn", std::nullopt},
      {"data\\missing\\x", std::nullopt},
      {"\\System.ini", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"C:\\System.ini", std::nullopt},
      {"c:System.ini", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"..\\System.ini", std::nullopt},
      {"data\\..\\System.ini", std::nullopt},
      {"data/../../etc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<fs::path> got = platform::ResolveGamePath(c.name);
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << c.name << " resolved to " << got->string();
    } else {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, root_ / fs::path(*c.want)) << c.name;
    }
  }
}

TEST_F(GameFolderTest, CreatesUnderExistingComponentsAsGiven) {
  std::optional<fs::path> p = platform::ResolveGamePathForCreate("DATA\\NewFile.odn");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, root_ / "Data" / "NewFile.odn");
  EXPECT_EQ(platform::ResolveGamePathForCreate("Fresh\\Inner\\f.bin"), root_ / "Fresh" / "Inner" / "f.bin");
  EXPECT_FALSE(platform::ResolveGamePathForCreate("..\\escape.bin"));
  EXPECT_FALSE(platform::ResolveGamePathForCreate("D:\\escape.bin"));

  std::FILE* f = platform::OpenGameFile("data\\written.odn", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(root_ / "Data" / "written.odn"));
  EXPECT_TRUE(platform::GameFileExists("DATA\\WRITTEN.ODN"));
  EXPECT_EQ(platform::OpenGameFile("..\\x", "wb"), nullptr);
  EXPECT_EQ(platform::OpenGameFile("data", "rb"), nullptr);
}

TEST_F(GameFolderTest, FoldersAndReplacement) {
  EXPECT_TRUE(platform::IsGameDirectory("data"));
  EXPECT_FALSE(platform::IsGameDirectory("System.ini"));
  EXPECT_TRUE(platform::CreateGameDirectory("newdir"));
  EXPECT_TRUE(fs::is_directory(root_ / "newdir"));
  EXPECT_TRUE(platform::CreateGameDirectory("NEWDIR"));  // already there, matched
  EXPECT_FALSE(fs::exists(root_ / "NEWDIR"));

  Touch(root_ / "Data" / "tmp.part");
  ASSERT_TRUE(platform::ReplaceGameFile("data\\tmp.part", "data\\SAVE01.odn"));
  EXPECT_FALSE(fs::exists(root_ / "Data" / "tmp.part"));
  EXPECT_TRUE(fs::exists(root_ / "Data" / "Save01.odn"));
  EXPECT_TRUE(platform::RemoveGameFile("data\\save01.odn"));
  EXPECT_FALSE(platform::GameFileExists("data\\save01.odn"));
}

}  // namespace
