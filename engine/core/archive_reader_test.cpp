/*
 * Checks the index lookup on small handmade archives whose offsets can be worked out by hand.
 * Archive builds the bytes and ArchiveFile puts them on disk, so the table test can ask the file
 * and the buffer overloads the same question and expect one answer. The later tests cover reading
 * an entry's bytes, entries known only by their start, and the index as a whole. In each archive
 * the data begins at 16 times the number of records, the end record included.
 */
#include "engine/core/archive_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/odnkit/file_io.h"

namespace {

namespace fs = std::filesystem;
using odnkit::OdnOffsetMode;

// An index of records with these digits, then the data.
std::vector<uint8_t> Archive(std::initializer_list<const char*> digits, const std::string& data) {
  std::string bytes;
  // Eight spaces fill the first half of the 16-byte record, which the reader does not look at; the
  // digits take bytes 8 to 15.
  for (const char* d : digits) bytes += std::string("        ") + d;
  bytes += data;
  return {bytes.begin(), bytes.end()};
}

// The archive as a file, as the picture readers open it.
class ArchiveFile {
 public:
  // The name depends only on the process id, so two objects alive at once would share one file;
  // the tests keep one at a time. If the file cannot be opened, get() returns null.
  explicit ArchiveFile(const std::vector<uint8_t>& bytes)
      : path_(fs::temp_directory_path() / ("pim-archive-" + std::to_string(::getpid()) + ".odn")) {
    EXPECT_TRUE(odnkit::WriteFileBytes(path_, bytes));
    file_ = std::fopen(path_.c_str(), "rb");
  }
  ~ArchiveFile() {
    if (file_ != nullptr) std::fclose(file_);
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  std::FILE* get() const { return file_; }

 private:
  fs::path path_;
  std::FILE* file_ = nullptr;
};

// The largest 64-bit value, so the capacity test cannot be the reason for a refusal.
constexpr uint64_t kAny = ~uint64_t{0};

struct EntryCase {
  const char* name;
  std::vector<uint8_t> archive;
  int entry;
  OdnOffsetMode mode;
  OdnDigits digits;
  uint64_t capacity;
  // Empty when the lookup must refuse.
  std::optional<OdnEntry> want;
};

TEST(ArchiveReader, FileAndBufferFindTheSameEntries) {
  // Four records put the data at 64, so entry 1 runs from 64 + 3 = 67 to 64 + 5 = 69, the end of
  // the archive.
  const auto two = Archive({"00000000", "00000003", "00000005", "ffffffff"}, "abcde");
  // The same layout with the 64 already in the digits: 0x40 is 64, 0x43 is 67 and 0x45 is 69.
  const auto absolute = Archive({"00000040", "00000043", "00000045", "ffffffff"}, "abcde");
  // In the cases with three records the data starts at 48. The entry ending past the file would
  // end at 48 + 9 = 57, while the archive has 51 bytes. The picture conversion case carries 17
  // data bytes so that its misread end, 48 + 17 = 65, still just fits and the wrong offset is
  // returned, not refused.
  const EntryCase kCases[] = {
      {"relative: from the byte after the end record", two, 1, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, kAny,
       OdnEntry{67, 2}},
      {"absolute: from the start of the file", absolute, 0, OdnOffsetMode::kAbsolute, OdnDigits::kLowerHex, kAny,
       OdnEntry{64, 3}},
      {"the last record closes the entries, it is none", two, 2, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, kAny,
       std::nullopt},
      {"a negative entry", two, -1, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, kAny, std::nullopt},
      {"larger than the read buffer", two, 0, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, 2, std::nullopt},
      {"exactly the read buffer", two, 0, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, 3, OdnEntry{64, 3}},
      {"ends past the file", Archive({"00000000", "00000009", "ffffffff"}, "abc"), 0, OdnOffsetMode::kRelative,
       OdnDigits::kLowerHex, kAny, std::nullopt},
      {"ends before it starts", Archive({"00000003", "00000001", "ffffffff"}, "abc"), 0, OdnOffsetMode::kRelative,
       OdnDigits::kLowerHex, kAny, std::nullopt},
      {"no end record before the file ends", Archive({"00000000", "00000001"}, "ab"), 0, OdnOffsetMode::kRelative,
       OdnDigits::kLowerHex, kAny, std::nullopt},
      {"an empty file", {}, 0, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, kAny, std::nullopt},
      {"upper case is damage to the strict reader", Archive({"00000000", "0000000A", "ffffffff"}, "0123456789abcdefg"),
       0, OdnOffsetMode::kRelative, OdnDigits::kLowerHex, kAny, std::nullopt},
      // 'A' - '0' = 17: the pictures' conversion reads a wrong offset rather than refusing.
      {"upper case to the pictures' conversion", Archive({"00000000", "0000000A", "ffffffff"}, "0123456789abcdefg"), 0,
       OdnOffsetMode::kRelative, OdnDigits::kPictureConversion, kAny, OdnEntry{48, 17}},
  };
  for (const EntryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ArchiveFile file(c.archive);
    ASSERT_NE(file.get(), nullptr);
    // File result first, buffer result second; both are held to the same expectation.
    for (const std::optional<OdnEntry>& got : {FindOdnEntry(file.get(), c.entry, c.mode, c.capacity, c.digits),
                                               FindOdnEntry(c.archive, c.entry, c.mode, c.capacity, c.digits)}) {
      // Stops the test on a mismatch, so want is known to hold a value wherever it is dereferenced
      // below.
      ASSERT_EQ(got.has_value(), c.want.has_value());
      if (got) {
        EXPECT_EQ(got->start, c.want->start);
        EXPECT_EQ(got->size, c.want->size);
      }
    }
  }
}

TEST(ArchiveReader, ReadsAnEntryFromTheFileAsFromTheBuffer) {
  const auto archive = Archive({"00000000", "00000003", "00000005", "ffffffff"}, "abcde");
  ArchiveFile file(archive);
  // Longer than the entry and filled with dots, to show that bytes after the entry stay untouched.
  std::vector<uint8_t> buffer(8, '.');
  EXPECT_EQ(ReadOdnEntry(file.get(), 1, OdnOffsetMode::kRelative, buffer), 2u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "de......");
  const auto inPlace = ReadOdnEntry(archive, 1, OdnOffsetMode::kRelative);
  ASSERT_TRUE(inPlace);
  EXPECT_EQ(std::string(inPlace->begin(), inPlace->end()), "de");
  // A buffer too small for the entry is left as it was.
  std::vector<uint8_t> small(1, '.');
  // Entry 0 has 3 bytes and the capacity is 1, so the lookup refuses before anything is read into
  // the buffer.
  EXPECT_FALSE(ReadOdnEntry(file.get(), 0, OdnOffsetMode::kRelative, small));
  EXPECT_EQ(small[0], '.');
}

// Entries that run on (screen scripts) need no closing record, only a first byte inside the archive.
TEST(ArchiveReader, RunOnEntriesNeedOnlyTheirStart) {
  const auto archive = Archive({"00000000", "00000002", "ffffffff"}, "ab$c");
  EXPECT_EQ(FindOdnEntryStart(archive, 0, OdnOffsetMode::kRelative), 48u);
  // This is the last record before the end record, which FindOdnEntry would refuse for lack of a
  // closing record; here it starts at 48 + 2 = 50.
  EXPECT_EQ(FindOdnEntryStart(archive, 1, OdnOffsetMode::kRelative), 50u);
  EXPECT_FALSE(FindOdnEntryStart(archive, 2, OdnOffsetMode::kRelative)) << "the end record is no entry";
  // Two records put the data at 32, and 32 + 4 = 36 is exactly the archive's length, one past its
  // last byte.
  EXPECT_FALSE(FindOdnEntryStart(Archive({"00000004", "ffffffff"}, "abcd"), 0, OdnOffsetMode::kRelative))
      << "a start at the archive's end";
  // Only the entry's own record must read cleanly.
  EXPECT_EQ(FindOdnEntryStart(Archive({"00000001", "0000zz00", "ffffffff"}, "ab"), 0, OdnOffsetMode::kRelative), 49u);
}

TEST(ArchiveReader, TheWholeIndexReadsEveryRecord) {
  const std::optional<OdnIndex> index = ReadOdnIndex(Archive({"00000000", "00000002", "ffffffff"}, "ab"));
  ASSERT_TRUE(index);
  // The offsets come back as written, without the 48 of dataStart added.
  EXPECT_EQ(index->offsets, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(index->dataStart, 48u);
  // Here, unlike a lookup by start, damage in one record refuses the whole index.
  EXPECT_FALSE(ReadOdnIndex(Archive({"00000000", "0000zz00", "ffffffff"}, "ab"))) << "one damaged record";
  // The archive has 18 bytes, so the walk's second read, at byte 24, is out of bounds and ends the
  // search.
  EXPECT_FALSE(ReadOdnIndex(Archive({"00000000"}, "ab"))) << "no end record";
}

}  // namespace
