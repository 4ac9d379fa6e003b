#include "engine/core/system_ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "patcher/installer_files.h"
#include "patcher/names.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

class SystemIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-system-ini-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    engine_fixture::StartHeadlessEngine(folder_);
  }
  void TearDown() override {
    ResetEngineForRun();
    fs::remove_all(folder_);
  }
  void Write(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "System.ini", bytes));
  }
  fs::path folder_;
};

std::string Text(const std::array<char, 48>& s) { return std::string(s.data()); }

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The writer's bytes with `length` as the first length field and `string1` as its bytes, masked.
std::vector<uint8_t> WithFirstString(const char* length, const std::string& string1, const std::string& title,
                                     uint8_t screen) {
  std::vector<uint8_t> out = Bytes(length);
  for (char c : string1) out.push_back(uint8_t(c) ^ 0x5D);
  const std::vector<uint8_t> rest = odnkit::EncodeSystemIniHead("", title, screen).value();
  out.insert(out.end(), rest.begin() + 4, rest.end());
  const std::vector<uint8_t> tail = odnkit::EncodeSystemIniTail(3, {"Aki", "Beni", "Chika"}).value();
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST_F(SystemIniTest, ReadsWhatTheWriterWrites) {
  struct Case {
    const char* name;
    odnkit::SystemIniContent content;
    size_t fileBytes;
    int width, height;
  };
  const Case kCases[] = {
      {"12-byte strings, screen byte 1", {"first string", "TwelveBytes!", 1, 0, {}}, 178, 800, 600},
      {"7-byte title, screen byte 0", {"", "Seven77", 0, 7, {"a", "b", "c"}}, 4 + 4 + 7 + 1 + 1 + 144, 640, 480},
      {"screen byte 0x31", {"s", "Title", 0x31, 0, {}}, 4 + 1 + 4 + 5 + 1 + 1 + 144, 800, 600},
      {"47-byte title and full names", {"", std::string(47, 'T'), 2, 9, {std::string(47, 'x'), "", "z"}},
       4 + 4 + 47 + 1 + 1 + 144, 800, 600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = odnkit::EncodeSystemIni(c.content).value();
    EXPECT_EQ(bytes.size(), c.fileBytes);
    const size_t titleLength = 4 + c.content.string1.size();
    char digits[5];
    std::snprintf(digits, sizeof digits, "%.4zu", c.content.title.size());
    EXPECT_EQ(std::string(bytes.begin() + titleLength, bytes.begin() + titleLength + 4), digits);
    Write(bytes);
    ASSERT_TRUE(ReadSystemIni());
    EXPECT_EQ(Text(gSystemIniString1), c.content.string1);
    EXPECT_EQ(Text(gSystemIniTitle), c.content.title);
    EXPECT_EQ(std::string(gWindowTitle.data()), c.content.title);
    EXPECT_EQ(GetScreenWidth(), c.width);
    EXPECT_EQ(GetScreenHeight(), c.height);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(std::string(gCharacterNames[n].data()), c.content.names[n]);
  }
}

TEST_F(SystemIniTest, LengthsAreTakenAsTheyStandAndStringsKeepAtMost47Bytes) {
  // An overlong first string keeps 47 bytes; the rest is skipped, so the title and the screen byte
  // after it are still read from their places.
  const std::string overlong = std::string(47, 'k') + std::string(53, 'd');
  Write(WithFirstString("0100", overlong, "Title", 0));
  ASSERT_TRUE(ReadSystemIni());
  EXPECT_EQ(Text(gSystemIniString1), std::string(47, 'k'));
  EXPECT_EQ(Text(gSystemIniTitle), "Title");
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(std::string(gCharacterNames[2].data()), "Chika");

  // Each length byte counts as a digit, whatever it is: a space or a minus makes the length negative,
  // so the string is empty and the title follows at once; a letter makes it long, so the first string
  // takes the rest of the file and the title and screen byte read as missing. The game starts either way.
  struct Case {
    const char* length;
    size_t string1Bytes;
    const char* title;
    int width;
  };
  const Case kCases[] = {
      {"  19", 0, "Title", 800}, {"  12", 0, "Title", 800}, {"-001", 0, "Title", 800},
      {"00x5", 47, "", 640},     {"12", 47, "", 640},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    Write(WithFirstString(c.length, "", "Title", 1));
    ASSERT_TRUE(ReadSystemIni());
    EXPECT_EQ(Text(gSystemIniString1).size(), c.string1Bytes);
    EXPECT_EQ(Text(gSystemIniTitle), c.title);
    EXPECT_EQ(std::string(gWindowTitle.data()), c.title);
    EXPECT_EQ(GetScreenWidth(), c.width);
  }

  // An empty file: no strings, no screen byte.
  Write({});
  ASSERT_TRUE(ReadSystemIni());
  EXPECT_EQ(Text(gSystemIniTitle), "");
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(GetScreenHeight(), 480);

  fs::remove(folder_ / "System.ini");
  EXPECT_FALSE(ReadSystemIni());
}

TEST_F(SystemIniTest, MissingTailAndUnterminatedNames) {
  // The file ends after the title: no screen byte gives 640 x 480, the names stay empty.
  std::vector<uint8_t> bytes = odnkit::EncodeSystemIniHead("", "Short", 1).value();
  bytes.pop_back();
  Write(bytes);
  ASSERT_TRUE(ReadSystemIni());
  EXPECT_EQ(Text(gSystemIniTitle), "Short");
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(GetScreenHeight(), 480);
  EXPECT_EQ(gCharacterNames[0][0], 0);

  // 48 name bytes without a terminator: byte 47 ends the name.
  Write(odnkit::EncodeSystemIni({"", "T", 1, 0, {std::string(48, 'n'), "", ""}}).value());
  ASSERT_TRUE(ReadSystemIni());
  EXPECT_EQ(std::string(gCharacterNames[0].data()), std::string(47, 'n'));
}

// A damaged file is read as far as it goes, and stderr says what is wrong with it; a sound file says
// nothing.
TEST_F(SystemIniTest, DamageIsToldOnStderr) {
  const std::vector<uint8_t> good = odnkit::EncodeSystemIni({"", "Title", 1, 0, {}}).value();
  std::vector<uint8_t> shortTitle = Bytes("00000009");
  for (char c : std::string("Tit")) shortTitle.push_back(uint8_t(c) ^ 0x5D);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string says;
  };
  const Case kCases[] = {
      {"a sound file", good, ""},
      {"empty", {}, "System.ini is empty"},
      {"cut inside the first length", Bytes("00"), "the file ends inside the length of string 1"},
      {"a length that is not four digits", WithFirstString("00x5", "", "Title", 1),
       "the length is not four digits of string 1"},
      {"the first string claims more than the file", Bytes("0003\x3c\x3c"), "string 1 claims 3 bytes, the file holds 2"},
      {"the title claims more than the file", shortTitle, "string 2 claims 9 bytes, the file holds 3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadSystemIni());
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.says.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      // One fault, one line: the strings after the end of the file have nothing more to tell.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
  // A folder in its place is not a missing file.
  fs::remove(folder_ / "System.ini");
  fs::create_directory(folder_ / "System.ini");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadSystemIni());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("System.ini is not a readable file"), std::string::npos);
}

// Key bytes past the end of a short title are its terminator and the cleared bytes after it.
TEST_F(SystemIniTest, TitleBytesAreTheKeys) {
  Write(odnkit::EncodeSystemIni({"", "AB", 1, 0, {}}).value());
  ASSERT_TRUE(ReadSystemIni());
  EXPECT_EQ(GetTitleByte(0), 'A');
  EXPECT_EQ(GetTitleByte(1), 'B');
  EXPECT_EQ(GetTitleByte(2), 0);
  EXPECT_EQ(GetTitleByte(3), 0);
  EXPECT_EQ(GetTitleByte(-1), 0);
  EXPECT_EQ(GetTitleByte(48), 0);
}

// The patcher writes "system.ini" through "main.ini"; the engine opens "System.ini" and reads the short
// title as window class and title, 800 x 600 and empty names.
TEST_F(SystemIniTest, ReadsThePatchersSystemIni) {
  ASSERT_TRUE(WriteMainIni(folder_));
  ASSERT_TRUE(ConvertMainIniToSystemIni(folder_));
  EXPECT_EQ(fs::file_size(folder_ / "system.ini"), 178u);
  ASSERT_TRUE(ReadSystemIni());
  EXPECT_EQ(Text(gSystemIniString1), kShortTitle);
  EXPECT_EQ(Text(gSystemIniTitle), kShortTitle);
  EXPECT_EQ(std::string(gWindowTitle.data()), kShortTitle);
  EXPECT_EQ(GetScreenWidth(), 800);
  EXPECT_EQ(GetScreenHeight(), 600);
  for (const std::array<char, 48>& name : gCharacterNames) EXPECT_EQ(name[0], 0);
}

}  // namespace
