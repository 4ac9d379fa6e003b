#include "tools/odnkit/archive_index.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/odnkit/archive_writer.h"

namespace odnkit {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(ReadOdnIndex, TellsTheModeAndFindsTheEntries) {
  struct Case {
    const char* archive;
    std::optional<OdnOffsetMode> given;
    OdnOffsetMode want;
    uint64_t secondPosition;
  };
  const Case kCases[] = {
      {"0000000000000000" "0000000100000002" "0000000200000005" "00000003ffffffff" "ABCDE", std::nullopt,
       OdnOffsetMode::kRelative, 66},
      {"0000000000000040" "0000000100000042" "0000000200000045" "00000003ffffffff" "ABCDE", std::nullopt,
       OdnOffsetMode::kAbsolute, 66},
      // Not decidable from the first offset, so the given mode applies.
      {"0000000000000001" "0000000100000003" "0000000200000006" "00000003ffffffff" "_ABCDE",
       OdnOffsetMode::kRelative, OdnOffsetMode::kRelative, 67},
  };
  for (const Case& c : kCases) {
    std::string error;
    std::optional<OdnIndex> index = ReadOdnIndex(Bytes(c.archive), c.given, &error);
    ASSERT_TRUE(index.has_value()) << error;
    EXPECT_EQ(index->mode, c.want);
    EXPECT_EQ(index->dataStart, 64u);
    ASSERT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->entries[0].size, 2u);
    EXPECT_EQ(index->entries[1].position, c.secondPosition);
    EXPECT_EQ(index->entries[1].size, 3u);
  }
}

TEST(ReadOdnIndex, RefusesBrokenIndexes) {
  struct Case {
    const char* archive;
    const char* error;
  };
  const Case kCases[] = {
      {"0000000000000000" "000000010000000A" "00000002ffffffff" "ABCDEFGHIJ", "lower-case hex"},
      {"0000000000000000" "0000000100000002", "no end record"},
      {"00000000ffffffff", "no closing record"},
      {"0000000000000000" "0000000100000003" "0000000200000001" "00000003ffffffff" "ABC", "ends before it starts"},
      {"0000000000000000" "0000000100000009" "00000002ffffffff" "ABC", "outside the data region"},
      {"0000000000000007" "0000000100000009" "00000002ffffffff" "ABC", "cannot tell"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(ReadOdnIndex(Bytes(c.archive), std::nullopt, &error).has_value()) << c.archive;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace odnkit
