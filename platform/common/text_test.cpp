/*
 * Checks the Shift-JIS and UTF-8 conversions, the code-to-character lookup and the cutting of
 * Shift-JIS text against fixed byte strings. The tests share no state, so they can run in any
 * order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, ShiftJisRoundTrips) {
  struct Case {
    std::string sjis, utf8;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\x8A\xF9\x82\xC9\x8B\x4E\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42", "既に起動しています。"},
      {"\x83\x5C", "ソ"},
      {"\xB1\xB2", "ｱｲ"},  // half-width katakana are single bytes
      {"\x87\x40", "①"},   // a code page 932 extension
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SjisToUtf8(c.sjis), c.utf8);
    EXPECT_EQ(platform::Utf8ToSjis(c.utf8), c.sjis);
  }
}

TEST(Text, BadBytesAreReplacedNotDropped) {
  // The lead byte 0x82 has no trail byte, so the converter puts U+FFFD, the bytes EF BF BD, in its
  // place.
  EXPECT_EQ(platform::SjisToUtf8(std::string("a\x82", 2)), "a\xEF\xBF\xBD");
  // The four UTF-8 bytes are converted as one character and so cost a single '?'. The literal is
  // split because the b would otherwise be read as another digit of the \x80 escape.
  EXPECT_EQ(platform::Utf8ToSjis("a\xF0\x9F\x98\x80" "b"), "a?b");  // no emoji in code page 932
}

TEST(Text, CodePoints) {
  EXPECT_EQ(platform::SjisCodeToUnicode(0x8341), U'ア');
  EXPECT_EQ(platform::SjisCodeToUnicode(0x835C), U'ソ');
  EXPECT_EQ(platform::SjisCodeToUnicode('A'), U'A');
  EXPECT_EQ(platform::SjisCodeToUnicode(0x8140), U'　');
  EXPECT_EQ(platform::SjisCodeToUnicode(0x82FF), 0u);  // not a character
}

TEST(Text, SjisCutLeavesNoHalfCharacter) {
  struct Case {
    const char* name;
    std::string text;
    size_t room;
    size_t keep, drop;  // the length with a lone lead byte kept, and dropped
  };
  using namespace std::string_literals;
  // In "a\x82\xA0" with room 2 the 'a' takes one byte and the pair needs two of the one left, so
  // both modes stop at 1. Only a lead byte without its trail byte makes the two modes differ.
  const Case kCases[] = {
      {"fits", "abc", 5, 3, 3},
      {"cut between one-byte characters", "abcdef", 4, 4, 4},
      {"no room", "abc", 0, 0, 0},
      {"a two-byte character fills the room", "a\x82\xA0", 3, 3, 3},
      {"a two-byte character would need the byte past the room", "a\x82\xA0", 2, 1, 1},
      {"a lone lead byte at the end", "ab\x82", 10, 3, 2},
      {"a lone lead byte before a zero byte", "a\x82\0b"s, 10, 2, 1},
      {"the text ends at its zero byte", "ab\0cd"s, 10, 2, 2},
      {"a trail byte of a lead byte's value", "\x81\x81\x40", 2, 2, 2},
      {"a trail byte of a backslash's value", "\x83\x5C!", 2, 2, 2},
      {"0x80 is one byte", "\x80\x40", 1, 1, 1},
      {"0x81 leads", "\x81\x40", 1, 0, 0},
      {"0x9F leads", "\x9F\x40", 1, 0, 0},
      {"0xA0 and the half-width katakana are one byte", "\xA0\xB1\xDF", 2, 2, 2},
      {"0xE0 leads", "\xE0\x40", 1, 0, 0},
      {"0xFC leads", "\xFC\x40", 1, 0, 0},
      {"0xFD is one byte", "\xFD\x40", 1, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::SjisCutLength(c.text, c.room, platform::LoneLeadByte::Keep), c.keep);
    EXPECT_EQ(platform::SjisCutLength(c.text, c.room, platform::LoneLeadByte::Drop), c.drop);
  }
}

}  // namespace
