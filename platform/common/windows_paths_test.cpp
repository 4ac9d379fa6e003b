/*
 * Checks the mapping of Windows paths against a small folder tree built for each test, and the
 * order in which a drive's root is looked up. The fixture points C and D into that tree. Drive
 * roots and environment variables belong to the whole process, so the fixture clears the roots
 * before and after each test, and the environment test puts HOME back itself.
 */
#include "platform/windows_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class WindowsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders; a
    // leftover of an earlier run with the same id is removed first.
    root_ = fs::temp_directory_path() / ("pim-winpath-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "c" / "Program Files" / "KORVELIN" / "ケルナミカ！～ポリメト～" / "data");
    fs::create_directories(root_ / "c" / "ソフト");
    fs::create_directories(root_ / "d");
    std::ofstream(root_ / "c" / "Program Files" / "KORVELIN" / "ケルナミカ！～ポリメト～" / "Game.exe") << "x";
    platform::ClearDriveRoots();
    platform::SetDriveRoot('C', root_ / "c");
    // Set with a small letter on purpose: the cases below ask for "D:" and must find it.
    platform::SetDriveRoot('d', root_ / "d");
  }
  void TearDown() override {
    platform::ClearDriveRoots();
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(WindowsPathTest, MapsDriveAndNames) {
  const fs::path game = root_ / "c" / "Program Files" / "KORVELIN" / "ケルナミカ！～ポリメト～";
  struct Case {
    std::string windowsPath;
    bool forCreate;
    std::optional<fs::path> want;
  };
  const Case cases[] = {
      {"C:\\Program Files\\KORVELIN\\ケルナミカ！～ポリメト～\\", false, game},
      {"c:\\PROGRAM FILES\\korvelin\\ケルナミカ！～ポリメト～", false, game},
      {"C:/Program Files/KORVELIN/ケルナミカ！～ポリメト～/game.EXE", false, game / "Game.exe"},
      {"C:\\Program Files\\\\KORVELIN\\.\\ケルナミカ！～ポリメト～\\data\\", false, game / "data"},
      {"C:\\ソフト\\", false, root_ / "c" / "ソフト"},  // its trail byte is a backslash in Shift-JIS
      {"C:\\", false, root_ / "c"},
      {"D:\\New\\Folder\\", true, root_ / "d" / "New" / "Folder"},
      {"C:\\program files\\KORVELIN\\ケルナミカ！\\", true, root_ / "c" / "Program Files" / "KORVELIN" / "ケルナミカ！"},
      {"C:\\program files\\KORVELIN\\ケルナミカ！\\", false, std::nullopt},  // missing
      {"C:\\Program Files\\..\\..\\etc\\", false, std::nullopt},
      {"C:\\Program Files\\KORVELIN\\..\\", true, std::nullopt},
      {"C:Program Files\\", false, std::nullopt},  // drive-relative
      {"\\Program Files\\", false, std::nullopt},
      {"\\\\server\\share\\", false, std::nullopt},
      {"Program Files\\", false, std::nullopt},
      {"1:\\Program Files\\", false, std::nullopt},
      {"C:\\Program Files\\a:b\\", true, std::nullopt},
      {"C:\\😀\\", true, std::nullopt},  // code page 932 cannot hold it
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<fs::path> got = platform::MapWindowsPath(c.windowsPath, c.forCreate);
    if (!c.want) {
      // The message is evaluated only when the check fails, which is when got holds a value to
      // print.
      EXPECT_FALSE(got.has_value()) << c.windowsPath << " mapped to " << got->string();
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences got.
      ASSERT_TRUE(got.has_value()) << c.windowsPath;
      EXPECT_EQ(*got, *c.want) << c.windowsPath;
    }
  }
}

TEST_F(WindowsPathTest, DriveRootFallsBackToEnvironmentThenHome) {
  platform::ClearDriveRoots();
  // Copied into a string, since the pointer from getenv may not outlive the setenv calls below.
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("PIM_DRIVE_E");
  ::setenv("HOME", (root_ / "home").c_str(), 1);
  EXPECT_EQ(platform::DriveRoot('e'), root_ / "home" / ".wine" / "drive_e");
  EXPECT_EQ(platform::DriveRoot('E'), root_ / "home" / ".wine" / "drive_e");
  ::setenv("PIM_DRIVE_E", (root_ / "d").c_str(), 1);
  EXPECT_EQ(platform::DriveRoot('e'), root_ / "d");
  ::setenv("PIM_DRIVE_E", "", 1);  // empty counts as unset
  EXPECT_EQ(platform::DriveRoot('E'), root_ / "home" / ".wine" / "drive_e");
  platform::SetDriveRoot('e', root_ / "c");
  // The root set in code wins over the variables.
  EXPECT_EQ(platform::DriveRoot('E'), root_ / "c");
  ::unsetenv("PIM_DRIVE_E");
  ::unsetenv("HOME");
  platform::ClearDriveRoots();
  // With no set root, no variable and no HOME, nothing is left to derive a root from.
  EXPECT_FALSE(platform::DriveRoot('e'));
  EXPECT_FALSE(platform::DriveRoot('1'));
  if (!oldHome.empty()) ::setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
