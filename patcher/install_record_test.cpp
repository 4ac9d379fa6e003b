/*
 * Pins down which files count as a record and which bytes a folder change may touch. Both tests
 * write a file into the fixture's folder and read it through ReadInstallRecord. The second also
 * edits, writes and rereads the record, then compares it with bytes patched by hand.
 */
#include "patcher/install_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/common/folder_fixture_for_tests.h"

namespace fs = std::filesystem;

namespace {

class InstallRecordTest : public TempFolderTest {
 protected:
  // Each call replaces r.ini, so a case does not see the previous one's bytes.
  fs::path Write(const std::vector<uint8_t>& bytes) {
    fs::path p = folder_ / "r.ini";
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
};

// A record whose folder field is filled with 'x' and ends at `nulAt` (no terminator when past 275).
std::vector<uint8_t> Record(size_t size, size_t nulAt) {
  std::vector<uint8_t> bytes(size, 'x');
  if (nulAt < size) bytes[nulAt] = 0;
  return bytes;
}

TEST_F(InstallRecordTest, OnlyAWholeRecordWithATerminatedFolderIsRead) {
  struct Case {
    size_t size, nulAt;
    bool valid;
    size_t folderLength;
  };
  // The folder starts at byte 4, so a zero at 30 gives 26 characters and one at 259 gives the
  // longest, 255. Zeros at 3 and 260 lie just outside the field, and 999 writes none.
  const Case cases[] = {
      {276, 30, true, 26},   {276, 4, true, 0},      {276, 259, true, 255},
      {276, 260, false, 0},  {276, 3, false, 0},     {276, 999, false, 0},
      {275, 30, false, 0},   {277, 30, false, 0},    {0, 999, false, 0},
  };
  for (const Case& c : cases) {
    std::optional<InstallRecord> r = ReadInstallRecord(Write(Record(c.size, c.nulAt)));
    EXPECT_EQ(r.has_value(), c.valid) << c.size << " " << c.nulAt;
    if (r) {
      EXPECT_EQ(InstallFolderOf(*r), std::string(c.folderLength, 'x'));
    }
  }
  EXPECT_FALSE(ReadInstallRecord(folder_ / "missing.ini"));
  EXPECT_FALSE(ReadInstallRecord(folder_));
}

TEST_F(InstallRecordTest, NewFolderKeepsEveryOtherByte) {
  std::vector<uint8_t> bytes(276);
  // Neighbouring bytes differ, so a shifted record shows up in the final comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
  const std::string oldFolder = "C:\\Games\\LongLongTitle\\";
  std::copy(oldFolder.begin(), oldFolder.end(), bytes.begin() + 4);
  bytes[4 + oldFolder.size()] = 0;
  std::optional<InstallRecord> r = ReadInstallRecord(Write(bytes));
  ASSERT_TRUE(r);
  ASSERT_TRUE(SetInstallFolder(*r, "C:\\Games\\Short\\"));
  EXPECT_FALSE(SetInstallFolder(*r, std::string(256, 'y')));  // no room for the terminator
  ASSERT_TRUE(WriteInstallRecord(folder_ / "new.ini", *r));
  std::optional<InstallRecord> back = ReadInstallRecord(folder_ / "new.ini");
  ASSERT_TRUE(back);
  EXPECT_EQ(InstallFolderOf(*back), "C:\\Games\\Short\\");
  EXPECT_EQ(fs::file_size(folder_ / "new.ini"), 276u);
  // Starts from the original bytes, so the old folder's tail and its zero, in bytes 20 to 27, must
  // survive behind the shorter path's zero at 19.
  std::vector<uint8_t> want = bytes;
  const std::string newFolder = "C:\\Games\\Short\\";
  std::copy(newFolder.begin(), newFolder.end(), want.begin() + 4);
  want[4 + newFolder.size()] = 0;
  EXPECT_TRUE(std::equal(want.begin(), want.end(), back->bytes.begin()));
}

}  // namespace
