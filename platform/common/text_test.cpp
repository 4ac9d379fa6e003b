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
  EXPECT_EQ(platform::SjisToUtf8(std::string("a\x82", 2)), "a\xEF\xBF\xBD");
  EXPECT_EQ(platform::Utf8ToSjis("a\xF0\x9F\x98\x80" "b"), "a?b");  // no emoji in code page 932
}

TEST(Text, CodePoints) {
  EXPECT_EQ(platform::SjisCodeToUnicode(0x8341), U'ア');
  EXPECT_EQ(platform::SjisCodeToUnicode(0x835C), U'ソ');
  EXPECT_EQ(platform::SjisCodeToUnicode('A'), U'A');
  EXPECT_EQ(platform::SjisCodeToUnicode(0x8140), U'　');
  EXPECT_EQ(platform::SjisCodeToUnicode(0x82FF), 0u);  // not a character
}

}  // namespace
