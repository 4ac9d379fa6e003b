/*
 * Checks the System.ini writer against a small reader of its own, which shares no code or
 * constants with it. The cases are encoded, read back and compared field by field; further tests
 * pin the head's bytes, the limits on each side, and that a refused content leaves no file behind.
 */
#include "tools/odnkit/system_ini_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <span>

#include "tools/odnkit/file_io.h"

namespace fs = std::filesystem;

namespace {

// A reader written from the file's layout alone, taking the engine's steps: each length is four bytes
// less '0', most significant first, unchecked; a string of length 0 is empty; a missing screen byte
// counts as 0 (640 x 480); then the digit and the interleaved names.
struct ReadBack {
  std::string string1, title;
  int width = 0, height = 0;
  std::array<std::string, 3> names;
  size_t consumed = 0;
};

// Gives nothing only when a length or a string is cut short. Whatever is missing after the strings
// reads as zero, and `consumed` tells how far the file was used.
std::optional<ReadBack> ReadSystemIniForTest(std::span<const uint8_t> file) {
  ReadBack r;
  size_t at = 0;
  auto readString = [&](std::string& out) -> bool {
    if (file.size() < at + 4) return false;
    int length = 0;
    // The bytes '0', '0', '1', '2' run through 0, 0, 1 to 12. Bytes below '0' can make the length
    // negative, which then counts as empty.
    for (int i = 0; i < 4; ++i) length = length * 10 + (file[at++] - '0');
    if (length > 0) {
      if (file.size() < at + size_t(length)) return false;
      // The mask is written out as a number, so a changed constant in the writer would fail the
      // round trip.
      for (int i = 0; i < length; ++i) out.push_back(char(file[at++] ^ 0x5D));
    }
    return true;
  };
  if (!readString(r.string1) || !readString(r.title)) return std::nullopt;
  int screen = at < file.size() ? file[at++] : 0;
  r.width = screen < 1 ? 640 : 800;
  r.height = screen < 1 ? 480 : 600;
  if (at < file.size()) ++at;  // the digit
  std::array<std::array<char, 48>, 3> names{};
  for (size_t k = 0; k < 48; ++k)
    for (size_t n = 0; n < 3; ++n) names[n][k] = at < file.size() ? char(file[at++]) : 0;
  // strnlen stops at 48 because a name that fills its field has no zero to end it.
  for (size_t n = 0; n < 3; ++n) r.names[n] = std::string(names[n].data(), strnlen(names[n].data(), 48));
  r.consumed = at;
  return r;
}

// "ケルナミカ！" (12 bytes) and a 7-byte title.
const std::string kShortTitle = "\x83\x50\x83\x8b\x83\x69\x83\x7e\x83\x4a\x81\x49";
const std::string kSevenBytes = "Pim0738";

TEST(SystemIniWriter, RoundTripsThroughTheEnginesSteps) {
  struct Case {
    odnkit::SystemIniContent content;
    size_t wantSize;
    std::string wantFirstDigits;
  };
  // Between them the cases cover screen 0, 1 and a larger value, an empty first string, the
  // highest digit and a 47-byte name.
  const Case cases[] = {
      // What the patcher writes: both strings the short title, screen 1, digit 0, empty names.
      {{kShortTitle, kShortTitle, 1, 0, {}}, 4 + 12 + 4 + 12 + 1 + 1 + 144, "0012"},
      {{kSevenBytes, kSevenBytes, 0, 7, {"Aki", "\x8d\xb2\x93\xa1", std::string(47, 'z')}}, 4 + 7 + 4 + 7 + 1 + 1 + 144,
       "0007"},
      {{"", "T", 0x31, 9, {"", "", ""}}, 4 + 0 + 4 + 1 + 1 + 1 + 144, "0000"},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<uint8_t>> bytes = odnkit::EncodeSystemIni(c.content);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), c.wantSize);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), c.wantFirstDigits);
    // The strings are masked, never stored as plain text.
    if (!c.content.title.empty()) {
      // The title starts after the first length, the first string and the second length, at byte
      // 20 for the short title. An empty title is skipped because that place then holds the screen
      // byte.
      EXPECT_NE((*bytes)[4 + c.content.string1.size() + 4], uint8_t(c.content.title[0]));
    }
    // The 144 name bytes end the file, so the digit is the 145th byte from the end.
    EXPECT_EQ((*bytes)[bytes->size() - 145], '0' + c.content.digit);

    std::optional<ReadBack> r = ReadSystemIniForTest(*bytes);
    ASSERT_TRUE(r);
    // Nothing may be left over, which a reader that merely finds its fields would not notice.
    EXPECT_EQ(r->consumed, bytes->size());
    EXPECT_EQ(r->string1, c.content.string1);
    EXPECT_EQ(r->title, c.content.title);
    EXPECT_EQ(r->width, c.content.screen >= 1 ? 800 : 640);
    EXPECT_EQ(r->height, c.content.screen >= 1 ? 600 : 480);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(r->names[n], c.content.names[n]) << n;
  }
}

TEST(SystemIniWriter, HeadIsTheFirstFiveParts) {
  std::optional<std::vector<uint8_t>> head = odnkit::EncodeSystemIniHead(kShortTitle, kShortTitle, 1);
  std::optional<std::vector<uint8_t>> whole = odnkit::EncodeSystemIni({kShortTitle, kShortTitle, 1, 0, {}});
  ASSERT_TRUE(head && whole);
  // Two lengths of 4, two strings of 12 and the screen byte make 33.
  ASSERT_EQ(head->size(), 33u);
  EXPECT_TRUE(std::equal(head->begin(), head->end(), whole->begin()));
  std::vector<uint8_t> want = {'0', '0', '1', '2'};
  for (char c : kShortTitle) want.push_back(uint8_t(uint8_t(c) ^ 0x5D));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), head->begin()));
  EXPECT_EQ(head->back(), 1);
}

// The limits are tried on both sides: 9999 and 10000 bytes for a string, 48 and 49 for a name.
TEST(SystemIniWriter, RefusesWhatTheLayoutCannotHold) {
  EXPECT_FALSE(odnkit::EncodeSystemIniHead(std::string(10000, 'a'), "t", 1));
  EXPECT_TRUE(odnkit::EncodeSystemIniHead(std::string(9999, 'a'), "t", 1));
  EXPECT_FALSE(odnkit::EncodeSystemIniTail(10, {}));
  EXPECT_FALSE(odnkit::EncodeSystemIniTail(0, {"", std::string(49, 'n'), ""}));
  // A name that fills its field has no terminator; the engine's field is 48 bytes all the same.
  std::optional<std::vector<uint8_t>> full = odnkit::EncodeSystemIniTail(0, {std::string(48, 'n'), "", ""});
  ASSERT_TRUE(full);
  // Byte 47 of name 0, the last of its field, lies at 1 + 47 * 3 = 142, the 1 being the digit.
  EXPECT_EQ((*full)[1 + 47 * 3], 'n');

  // The process number keeps test runs at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("pim-sysini-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  odnkit::SystemIniContent bad{"", "t", 1, 0, {std::string(49, 'n'), "", ""}};
  std::string error;
  EXPECT_FALSE(odnkit::WriteSystemIni(dir / "System.ini", bad, &error));
  EXPECT_FALSE(error.empty());
  // The encoding fails before the path is touched, so not even an empty file may appear.
  EXPECT_FALSE(fs::exists(dir / "System.ini"));
  ASSERT_TRUE(odnkit::WriteSystemIni(dir / "System.ini", {kShortTitle, kShortTitle, 1, 0, {}}));
  std::optional<std::vector<uint8_t>> written = odnkit::ReadFileBytes(dir / "System.ini");
  ASSERT_TRUE(written);
  // The head's 33 bytes, the digit and the 144 name bytes.
  EXPECT_EQ(written->size(), 178u);
  fs::remove_all(dir);
}

}  // namespace
