#include "patcher/installer_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class InstallerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pim-installer-files-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(InstallerFilesTest, UninstallListsAreTheUninstallersLinesByteForByte) {
  // Written out line by line as the uninstaller expects them; "\\\\" is the two backslashes.
  const std::string common =
      "dl system.ini\n"
      "dl readme.txt\n"
      "dl アンインストール.exe\n"
      "dl snd\\\\data08.odn\ndl snd\\\\data07.odn\ndl snd\\\\data06.odn\ndl snd\\\\data05.odn\n"
      "dl snd\\\\data04.odn\ndl snd\\\\data03.odn\ndl snd\\\\data02.odn\ndl snd\\\\data01.odn\n"
      "dl snd\\\\data00.odn\n";
  const std::string tail =
      "dl data07.odn\ndl data06.odn\ndl data05.odn\ndl data04.odn\n"
      "dl data03.odn\ndl data02.odn\ndl data01.odn\ndl data00.odn\n"
      "rd snd\n"
      "rd data\n";
  struct Case {
    Edition edition;
    std::string utf8;
  };
  const Case cases[] = {
      {Edition::Package, common + "dl Pim0738.exe\n" + tail},
      {Edition::Download, common + "dl Pim0738(DL版).exe\n" + tail},
  };
  for (const Case& c : cases) {
    std::string want = platform::Utf8ToSjis(c.utf8);
    std::vector<uint8_t> got = UninstallDatBytes(c.edition);
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
    EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 23);
    EXPECT_EQ(want.find('\r'), std::string::npos);

    fs::create_directories(dir_ / "install");
    std::ofstream(dir_ / "install" / "UNINSTALL.DAT") << "old list\r\n";
    ASSERT_TRUE(WriteUninstallDat(dir_ / "install", c.edition));
    // The uninstaller's existing file is the one rewritten, whatever its letter case.
    EXPECT_EQ(ReadAll(dir_ / "install" / "UNINSTALL.DAT"), want);
    EXPECT_FALSE(fs::exists(dir_ / "install" / "Uninstall.dat"));
    fs::remove_all(dir_ / "install");
  }
  EXPECT_FALSE(WriteUninstallDat(dir_ / "missing", Edition::Package));
}

TEST_F(InstallerFilesTest, MainIniBecomesSystemIniWithTheShortTitle) {
  std::ofstream(dir_ / "System.ini") << "the installer's file";
  ASSERT_TRUE(WriteMainIni(dir_));
  // "0012", the masked short title twice, the screen byte 1.
  std::string title = platform::Utf8ToSjis("ケルナミカ！");
  std::string masked;
  for (char c : title) masked.push_back(char(uint8_t(c) ^ 0x5D));
  std::string head = "0012" + masked + "0012" + masked + '\x01';
  EXPECT_EQ(ReadAll(dir_ / "main.ini"), head);

  ASSERT_TRUE(ConvertMainIniToSystemIni(dir_));
  // The existing System.ini is replaced rather than joined by a second file differing in case;
  // main.ini and the temporary file are gone.
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"System.ini"});
  std::string file = ReadAll(dir_ / "System.ini");
  EXPECT_EQ(file.size(), 178u);
  EXPECT_EQ(file, head + '0' + std::string(144, '\0'));

  EXPECT_FALSE(ConvertMainIniToSystemIni(dir_));  // no main.ini any more
  EXPECT_FALSE(WriteMainIni(dir_ / "missing"));
}

TEST_F(InstallerFilesTest, MoveSaveFileCopiesOverAndDeletesTheSource) {
  fs::create_directories(dir_ / "from");
  fs::create_directories(dir_ / "to");
  std::ofstream(dir_ / "from" / "save00.odn") << "newer";
  std::ofstream(dir_ / "to" / "SAVE00.ODN") << "older";
  ASSERT_TRUE(MoveSaveFile(dir_ / "to", "save00.odn", dir_ / "from"));
  EXPECT_EQ(ReadAll(dir_ / "to" / "SAVE00.ODN"), "newer");
  EXPECT_FALSE(fs::exists(dir_ / "from" / "save00.odn"));

  EXPECT_FALSE(MoveSaveFile(dir_ / "to", "save01.odn", dir_ / "from"));  // nothing to move
  std::ofstream(dir_ / "from" / "Flag.odn") << "flags";
  // A failed copy keeps the source.
  EXPECT_FALSE(MoveSaveFile(dir_ / "nowhere", "flag.ODN", dir_ / "from"));
  EXPECT_EQ(ReadAll(dir_ / "from" / "Flag.odn"), "flags");
}

}  // namespace
