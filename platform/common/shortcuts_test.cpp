#include "platform/shortcuts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pim-shortcut-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "desktop");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(ShortcutTest, WritesALauncherWithTheLinkFields) {
  fs::path link = platform::ShortcutPath(root_ / "desktop", "ケルナミカ！");
  EXPECT_EQ(link, root_ / "desktop" / "ケルナミカ！.desktop");
  EXPECT_FALSE(platform::ShortcutExists(link));
  platform::Shortcut s{"/games/ケルナミカ！/PIM0738.exe", "/games/ケルナミカ！", "KORVELIN",
                       "/games/ケルナミカ！/PIM0738.exe"};
  ASSERT_TRUE(platform::CreateShortcut(link, s));
  EXPECT_TRUE(platform::ShortcutExists(link));
  EXPECT_EQ(ReadAll(link),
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
  EXPECT_FALSE(fs::exists(root_ / "desktop" / "ケルナミカ！.desktop.tmp"));

  // A second create replaces the first.
  s.description = "other";
  ASSERT_TRUE(platform::CreateShortcut(link, s));
  EXPECT_NE(ReadAll(link).find("Comment=other\n"), std::string::npos);

  EXPECT_TRUE(platform::DeleteShortcut(link));
  EXPECT_FALSE(platform::ShortcutExists(link));
  EXPECT_FALSE(platform::DeleteShortcut(link));
}

TEST_F(ShortcutTest, QuotesTheProgramSoThatNoCharacterIsTakenAsSyntax) {
  fs::path link = platform::ShortcutPath(root_ / "desktop", "odd");
  // Spaces, quotes, shell and field-code characters, and a backslash in a host file name.
  platform::Shortcut s{"/g/a b\"c`d$e%f\\g.exe", "/g/x\\y %z", " lead", "/g/i\\c"};
  ASSERT_TRUE(platform::CreateShortcut(link, s));
  std::string text = ReadAll(link);
  EXPECT_NE(text.find("Exec=\"/g/a b\\\\\"c\\\\`d\\\\$e%%f\\\\\\\\g.exe\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/g/x\\\\y %z\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Comment=\\slead\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Icon=/g/i\\\\c\n"), std::string::npos) << text;
}

TEST_F(ShortcutTest, RefusesWhatItCannotStore) {
  fs::path link = platform::ShortcutPath(root_ / "desktop", "bad");
  // A line break would start a new key of the launcher.
  EXPECT_FALSE(platform::CreateShortcut(link, {"/g/a\nExec=/bin/sh", "/g", "", ""}));
  EXPECT_FALSE(platform::CreateShortcut(link, {"/g/a", "/g", "x\ny", ""}));
  EXPECT_FALSE(platform::CreateShortcut(link, {"", "/g", "", ""}));
  EXPECT_FALSE(platform::ShortcutExists(link));
  EXPECT_FALSE(platform::CreateShortcut(platform::ShortcutPath(root_ / "missing", "x"), {"/g/a", "/g", "", ""}));
  EXPECT_FALSE(fs::exists(root_ / "missing"));
  // A folder in the link's place is not a launcher and is left alone.
  fs::create_directories(root_ / "desktop" / "dir.desktop");
  EXPECT_FALSE(platform::ShortcutExists(root_ / "desktop" / "dir.desktop"));
  EXPECT_FALSE(platform::DeleteShortcut(root_ / "desktop" / "dir.desktop"));
  EXPECT_TRUE(fs::is_directory(root_ / "desktop" / "dir.desktop"));
}

}  // namespace
