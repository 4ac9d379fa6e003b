/*
 * Checks the archive writer in three ways: against literal bytes, by reading entries back with a
 * separate reference reader, and at the largest offsets an index can hold. The first two tests
 * build whole archives through BuildArchive. The last one calls BuildOdnIndex with sizes alone, so
 * offsets near 4 GiB need no data in memory.
 */
#include "tools/odnkit/archive_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/odnkit/reference_reader_for_tests.h"

namespace odnkit {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value. A failed
// build is recorded, and the caller goes on with an empty archive.
std::vector<uint8_t> BuildArchive(const std::vector<std::vector<uint8_t>>& entries, OdnOffsetMode mode) {
  OdnArchiveWriter writer(mode);
  for (const std::vector<uint8_t>& entry : entries) writer.AddEntry(entry);
  std::optional<std::vector<uint8_t>> archive = writer.Build();
  EXPECT_TRUE(archive.has_value());
  return archive.value_or(std::vector<uint8_t>{});
}

// Two entries make four records, so the index takes 64 (0x40) bytes. The entries of 2 and 3 bytes
// give the offsets 0, 2 and 5 when relative, and 0x40, 0x42 and 0x45 when absolute.
TEST(OdnArchiveWriter, WritesTheIndexByteForByte) {
  struct Case {
    OdnOffsetMode mode;
    const char* want;
  };
  const Case kCases[] = {
      {OdnOffsetMode::kRelative,
       "0000000000000000" "0000000100000002" "0000000200000005" "00000003ffffffff" "ABCDE"},
      {OdnOffsetMode::kAbsolute,
       "0000000000000040" "0000000100000042" "0000000200000045" "00000003ffffffff" "ABCDE"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Text(BuildArchive({Bytes("AB"), Bytes("CDE")}, c.mode)), c.want);
  }
}

// Entries read back through the engine's own steps, in both offset modes, with empty entries, bytes that
// look like index digits, and enough entries that the offsets need hex letters.
TEST(OdnArchiveWriter, EntriesReadBackThroughTheEngineSteps) {
  std::vector<std::vector<uint8_t>> many;
  // Sizes run from 17 to 36 bytes, so the relative offsets go 0, 17, 35, 54, 74; entry 4 is the
  // first whose offset has a letter (0x4a).
  for (int i = 0; i < 20; ++i) many.push_back(std::vector<uint8_t>(17 + i, static_cast<uint8_t>(i)));
  const std::vector<std::vector<uint8_t>> kEntrySets[] = {
      {Bytes("x")},
      {Bytes(""), Bytes("ffffffffffffffff"), Bytes("")},
      {Bytes("hello"), std::vector<uint8_t>{0x00, 0xff, 0x80}, Bytes("world!")},
      many,
  };
  for (OdnOffsetMode mode : {OdnOffsetMode::kRelative, OdnOffsetMode::kAbsolute}) {
    for (const std::vector<std::vector<uint8_t>>& entries : kEntrySets) {
      const std::vector<uint8_t> archive = BuildArchive(entries, mode);
      const size_t indexSize = (entries.size() + 2) * kOdnRecordSize;
      size_t dataSize = 0;
      for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", entry " + std::to_string(i));
        std::optional<std::vector<uint8_t>> got =
            odnkit_reference::ReadEntry(archive, i, mode == OdnOffsetMode::kRelative);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, entries[i]);
        dataSize += entries[i].size();
      }
      EXPECT_EQ(archive.size(), indexSize + dataSize);
      // Every offset field is lower-case hex (upper case would read wrong) and the end record closes it.
      for (size_t at = kOdnOffsetFieldStart; at + kOdnRecordSize < indexSize; at += kOdnRecordSize) {
        for (size_t d = 0; d < kOdnOffsetDigitCount; ++d) {
          const char c = static_cast<char>(archive[at + d]);
          EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << "byte " << at + d << " is " << c;
        }
      }
      // The loop above ends with the closing record; the last 8 bytes of the index belong to the
      // end record.
      EXPECT_EQ(Text(std::span(archive).subspan(indexSize - 8, 8)), "ffffffff");
    }
  }
}

TEST(OdnArchiveWriter, RefusesOffsetsThatWouldReadAsTheEndRecord) {
  struct Case {
    OdnOffsetMode mode;
    std::vector<uint64_t> sizes;
    bool ok;
  };
  // One absolute entry has an index of 3 records, 48 bytes, so a size of 0xfffffffe - 48 closes at
  // 0xfffffffe; one byte more gives 0xffffffff and is refused.
  const Case kCases[] = {
      {OdnOffsetMode::kRelative, {0xfffffffe}, true},
      {OdnOffsetMode::kRelative, {0xffffffff}, false},
      {OdnOffsetMode::kRelative, {0x80000000, 0x7ffffffe}, true},
      {OdnOffsetMode::kRelative, {0x80000000, 0x7fffffff, 0}, false},
      {OdnOffsetMode::kAbsolute, {0xfffffffe - 48}, true},
      {OdnOffsetMode::kAbsolute, {0xfffffffe - 47}, false},
      {OdnOffsetMode::kRelative, {0x100000000}, false},
  };
  for (const Case& c : kCases) {
    std::string error;
    std::optional<std::vector<uint8_t>> index = BuildOdnIndex(c.sizes, c.mode, &error);
    EXPECT_EQ(index.has_value(), c.ok) << c.sizes.front();
    if (index) {
      // The accepted cases all close at exactly 0xfffffffe, the highest offset that is not the end
      // mark.
      const size_t closing = c.sizes.size() * kOdnRecordSize + kOdnOffsetFieldStart;
      EXPECT_EQ(Text(std::span(*index).subspan(closing, 8)), "fffffffe");
    } else {
      EXPECT_NE(error.find("too large"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace odnkit
