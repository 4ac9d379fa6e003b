#include "patcher/installer_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/common/folder_fixture_for_tests.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

using InstallerFilesTest = TempFolderTest;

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

    fs::create_directories(folder_ / "install");
    std::ofstream(folder_ / "install" / "UNINSTALL.DAT") << "old list\r\n";
    ASSERT_TRUE(WriteUninstallDat(folder_ / "install", c.edition));
    // The uninstaller's existing file is the one rewritten, whatever its letter case.
    EXPECT_EQ(ReadFileText(folder_ / "install" / "UNINSTALL.DAT"), want);
    EXPECT_FALSE(fs::exists(folder_ / "install" / "Uninstall.dat"));
    fs::remove_all(folder_ / "install");
  }
  EXPECT_FALSE(WriteUninstallDat(folder_ / "missing", Edition::Package));
}

TEST_F(InstallerFilesTest, MainIniBecomesSystemIniWithTheShortTitle) {
  std::ofstream(folder_ / "System.ini") << "the installer's file";
  ASSERT_TRUE(WriteMainIni(folder_));
  // "0012", the masked short title twice, the screen byte 1.
  std::string title = platform::Utf8ToSjis("ケルナミカ！");
  std::string masked;
  for (char c : title) masked.push_back(char(uint8_t(c) ^ 0x5D));
  std::string head = "0012" + masked + "0012" + masked + '\x01';
  EXPECT_EQ(ReadFileText(folder_ / "main.ini"), head);

  ASSERT_TRUE(ConvertMainIniToSystemIni(folder_));
  // The existing System.ini is replaced rather than joined by a second file differing in case;
  // main.ini and the temporary file are gone.
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"System.ini"});
  std::string file = ReadFileText(folder_ / "System.ini");
  EXPECT_EQ(file.size(), 178u);
  EXPECT_EQ(file, head + '0' + std::string(144, '\0'));

  EXPECT_FALSE(ConvertMainIniToSystemIni(folder_));  // no main.ini any more
  EXPECT_FALSE(WriteMainIni(folder_ / "missing"));
}

// A save is moved only where no save of that name is: the live one is kept and the other set aside
// beside it, numbered when the set-aside name is taken too.
TEST_F(InstallerFilesTest, MoveSaveFileNeverOverwritesASave) {
  fs::create_directories(folder_ / "from");
  fs::create_directories(folder_ / "to");
  std::ofstream(folder_ / "from" / "save01.odn") << "moved";
  ASSERT_EQ(MoveSaveFile(folder_ / "to", "save01.odn", folder_ / "from"), SaveMove::Moved);
  EXPECT_EQ(ReadFileText(folder_ / "to" / "save01.odn"), "moved");
  EXPECT_FALSE(fs::exists(folder_ / "from" / "save01.odn"));

  std::ofstream(folder_ / "to" / "SAVE00.ODN") << "live";
  for (const char* other : {"other 1", "other 2"}) {
    std::ofstream(folder_ / "from" / "save00.odn") << other;
    ASSERT_EQ(MoveSaveFile(folder_ / "to", "save00.odn", folder_ / "from"), SaveMove::SetAside);
    EXPECT_FALSE(fs::exists(folder_ / "from" / "save00.odn"));
  }
  EXPECT_EQ(ReadFileText(folder_ / "to" / "SAVE00.ODN"), "live");
  EXPECT_EQ(ReadFileText(folder_ / "to" / "save00.odn.leftover"), "other 1");
  EXPECT_EQ(ReadFileText(folder_ / "to" / "save00.odn.leftover-2"), "other 2");

  EXPECT_EQ(MoveSaveFile(folder_ / "to", "save02.odn", folder_ / "from"), SaveMove::Nothing);
  std::ofstream(folder_ / "from" / "Flag.odn") << "flags";
  // A failed copy keeps the source.
  EXPECT_EQ(MoveSaveFile(folder_ / "nowhere", "flag.ODN", folder_ / "from"), SaveMove::Failed);
  EXPECT_EQ(ReadFileText(folder_ / "from" / "Flag.odn"), "flags");
}

}  // namespace
