#include "platform/shortcuts.h"

#include <gtest/gtest.h>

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

}  // namespace
