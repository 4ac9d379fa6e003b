/*
 * Checks ParseSystemIniDescription on one accepted description and a table of refused ones.
 */
#include "sample/tools/system_ini_description.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(SystemIniDescriptionTest, ReadsTheSampleGamesKeys) {
  std::string error;
  // Blanks around keys and values, and a comment line, must not matter. name2 is absent and name3
  // empty, and both must come out as empty names.
  const std::optional<odnkit::SystemIniContent> content = sample::ParseSystemIniDescription(
      "# a comment\n title = 朝の散歩 \nscreen=1\ndigit = 3\nname1 = ミナ\nname3 =\n", &error);
  ASSERT_TRUE(content) << error;
  EXPECT_EQ(platform::SjisToUtf8(content->title), "朝の散歩");
  EXPECT_EQ(content->string1, content->title) << "string1 defaults to the title";
  EXPECT_EQ(content->screen, 1);
  EXPECT_EQ(content->digit, 3);
  EXPECT_EQ(platform::SjisToUtf8(content->names[0]), "ミナ");
  EXPECT_EQ(content->names[1], "");
  EXPECT_EQ(content->names[2], "");
}

TEST(SystemIniDescriptionTest, RefusesWhatTheFileCannotHold) {
  const struct {
    const char* text;
    const char* why;
  } kCases[] = {
      {"screen = 1\n", "no title"},
      {"title = a\ntitle = b\n", "given twice"},
      {"title = a\ncolour = red\n", "unknown key"},
      {"title a\n", "want key = value"},
      {"title = 😀\n", "Shift-JIS lacks"},
      {"title = 0123456789012345678901234567890123456789012345678\n", "1 to 47"},
      {"title = a\nscreen = 2\n", "screen is 0 or 1"},
      {"title = a\ndigit = 10\n", "digit is 0 to 9"},
  };
  // The long title has 49 digits, two over the limit, and 10 is refused as a digit for having two
  // characters.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(sample::ParseSystemIniDescription(c.text, &error));
    // Matching the reason catches a case that is refused for the wrong one.
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

}  // namespace
