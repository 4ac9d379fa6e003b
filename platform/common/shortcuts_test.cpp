#include "platform/shortcuts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/common/folder_fixture_for_tests.h"

namespace fs = std::filesystem;

namespace {

class ShortcutTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(folder_ / "desktop");
  }
};

TEST_F(ShortcutTest, WritesALauncherWithTheLinkFields) {
  fs::path link = platform::ShortcutPath(folder_ / "desktop", "ケルナミカ！");
  EXPECT_EQ(link, folder_ / "desktop" / "ケルナミカ！.desktop");
  EXPECT_FALSE(platform::ShortcutExists(link));
  platform::Shortcut s{"/games/ケルナミカ！/PIM0738.exe", "/games/ケルナミカ！", "KORVELIN",
                       "/games/ケルナミカ！/PIM0738.exe"};
  ASSERT_TRUE(platform::CreateShortcut(link, s));
  EXPECT_TRUE(platform::ShortcutExists(link));
  EXPECT_EQ(ReadFileText(link),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=ケルナミカ！\n"
            "Comment=KORVELIN\n"
            "Exec=\"/games/ケルナミカ！/PIM0738.exe\"\n"
            "Path=/games/ケルナミカ！\n"
            "Icon=/games/ケルナミカ！/PIM0738.exe\n"
            "Terminal=false\n");
  EXPECT_NE(fs::status(link).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(folder_ / "desktop" / "ケルナミカ！.desktop.tmp"));

  // A second create replaces the first.
  s.description = "other";
  ASSERT_TRUE(platform::CreateShortcut(link, s));
  EXPECT_NE(ReadFileText(link).find("Comment=other\n"), std::string::npos);

  EXPECT_TRUE(platform::DeleteShortcut(link));
  EXPECT_FALSE(platform::ShortcutExists(link));
  EXPECT_FALSE(platform::DeleteShortcut(link));
}

TEST_F(ShortcutTest, QuotesTheProgramSoThatNoCharacterIsTakenAsSyntax) {
  fs::path link = platform::ShortcutPath(folder_ / "desktop", "odd");
  // Spaces, quotes, shell and field-code characters, and a backslash in a host file name.
  platform::Shortcut s{"/g/a b\"c`d$e%f\\g.exe", "/g/x\\y %z", " lead", "/g/i\\c"};
  ASSERT_TRUE(platform::CreateShortcut(link, s));
  std::string text = ReadFileText(link);
  EXPECT_NE(text.find("Exec=\"/g/a b\\\\\"c\\\\`d\\\\$e%%f\\\\\\\\g.exe\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/g/x\\\\y %z\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Comment=\\slead\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Icon=/g/i\\\\c\n"), std::string::npos) << text;
}

TEST_F(ShortcutTest, RefusesWhatItCannotStore) {
  fs::path link = platform::ShortcutPath(folder_ / "desktop", "bad");
  // A line break would start a new key of the launcher.
  EXPECT_FALSE(platform::CreateShortcut(link, {"/g/a\nExec=/bin/sh", "/g", "", ""}));
  EXPECT_FALSE(platform::CreateShortcut(link, {"/g/a", "/g", "x\ny", ""}));
  EXPECT_FALSE(platform::CreateShortcut(link, {"", "/g", "", ""}));
  EXPECT_FALSE(platform::ShortcutExists(link));
  EXPECT_FALSE(platform::CreateShortcut(platform::ShortcutPath(folder_ / "missing", "x"), {"/g/a", "/g", "", ""}));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  // A folder in the link's place is not a launcher and is left alone.
  fs::create_directories(folder_ / "desktop" / "dir.desktop");
  EXPECT_FALSE(platform::ShortcutExists(folder_ / "desktop" / "dir.desktop"));
  EXPECT_FALSE(platform::DeleteShortcut(folder_ / "desktop" / "dir.desktop"));
  EXPECT_TRUE(fs::is_directory(folder_ / "desktop" / "dir.desktop"));
}

// Links planted beside the launcher, at the name a temporary file would have, and at the launcher's own
// name: what they point to is neither written nor made executable, and the launcher is a file of its own.
TEST_F(ShortcutTest, NeverWritesThroughAPlantedLink) {
  const fs::path outside = folder_ / "outside";
  fs::create_directories(outside);
  const fs::path link = platform::ShortcutPath(folder_ / "desktop", "game");
  const fs::path planted[] = {fs::path(link.string() + ".tmp"), link};
  for (int i = 0; i < 2; ++i) {
    const fs::path victim = outside / ("victim" + std::to_string(i));
    std::ofstream(victim) << "keep";
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(victim, planted[i]);
  }
  ASSERT_TRUE(platform::CreateShortcut(link, {"/g/PIM0738.exe", "/g", "KORVELIN", "/g/PIM0738.exe"}));
  for (int i = 0; i < 2; ++i) {
    const fs::path victim = outside / ("victim" + std::to_string(i));
    EXPECT_EQ(ReadFileText(victim), "keep") << victim;
    EXPECT_EQ(fs::status(victim).permissions() & fs::perms::owner_exec, fs::perms::none) << victim;
  }
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_NE(ReadFileText(link).find("Exec=\"/g/PIM0738.exe\"\n"), std::string::npos);
  EXPECT_NE(fs::status(link).permissions() & fs::perms::owner_exec, fs::perms::none);
}

}  // namespace
