/*
 * Tests the build, index, frames and print-save commands end to end through Run, with input files
 * made in the test's own folder. Archives are read back with the odnkit_reference functions and
 * compared with the input bytes or with the pixels that EnginePixels gives. Failing command lines
 * are checked for status, for message text and for leaving no output behind. The save test builds
 * its file byte by byte, so it also records where the tested fields lie and how they are stored.
 */
#include "tools/odnkit/odnpack.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/odnkit/file_io.h"
#include "tools/odnkit/odnpack_fixture_for_tests.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/png_io.h"
#include "tools/odnkit/raw_frames.h"
#include "tools/odnkit/reference_reader_for_tests.h"

namespace fs = std::filesystem;

namespace odnkit {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

using OdnpackTest = OdnpackCommandTest;

// Folders give their files in name order (hidden files and subfolders skipped); list files give theirs in
// line order, relative to the list, with comments, blank lines, CRLF and padding; inputs follow each other.
TEST_F(OdnpackTest, BuildsEntriesInInputOrderInBothModes) {
  // The file that sorts second is written first, so that creation order cannot pass for name
  // order.
  Write("pics/b.bin", "second");
  Write("pics/a.bin", "first");
  Write("pics/.gitkeep", "");
  Write("pics/sub/c.bin", "not packed");
  Write("lists/more/y.bin", "from list 1");
  Write("lists/z.bin", "from list 2");
  Write("lists/order.txt", "# entries after the folder\r\n\r\n  more/y.bin  \r\nz.bin\n");
  const std::vector<std::vector<uint8_t>> want = {Bytes("first"), Bytes("second"), Bytes("from list 1"),
                                                  Bytes("from list 2")};
  for (const char* mode : {"--relative", "--absolute"}) {
    SCOPED_TRACE(mode);
    const Result built = Run({"build", Path("out.odn"), mode, Path("pics"), Path("lists/order.txt")});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::vector<uint8_t> archive = ReadBack("out.odn");
    for (size_t i = 0; i < want.size(); ++i) {
      // ReadEntry returns an optional; an empty one never equals a vector, so an unreadable entry
      // fails here too.
      EXPECT_EQ(odnkit_reference::ReadEntry(archive, i, std::string_view(mode) == "--relative"), want[i]) << i;
    }
    // Four entries plus two more 16-byte records take 96 bytes, and the contents follow: 5 + 6 +
    // 11 + 11 = 33, so 129 bytes in all.
    EXPECT_EQ(archive.size(), (want.size() + 2) * 16 + 5 + 6 + 11 + 11);

    // No offset flag is passed, so the command has to tell the mode from the file itself.
    const Result index = Run({"index", Path("out.odn")});
    ASSERT_EQ(index.status, 0) << index.err;
    // `mode + 2` skips the two dashes, which leaves the word the listing prints.
    EXPECT_NE(index.out.find(std::string("4 entries, ") + (mode + 2) + " offsets, data from byte 96"),
              std::string::npos)
        << index.out;
    // The second entry starts after the 5 bytes of "first". A relative offset counts from the
    // data, giving 5; an absolute one counts from the start of the file, giving 96 + 5 = 101, or
    // 0x65. The bytes 73 65 63 are "sec".
    const std::string secondEntry = std::string_view(mode) == "--relative" ? "    1  00000005           6  73 65 63"
                                                                           : "    1  00000065           6  73 65 63";
    EXPECT_NE(index.out.find(secondEntry), std::string::npos) << index.out;
  }
}

TEST_F(OdnpackTest, CodesPngInputsAsPictures) {
  // 3 x 3: top row red, middle grey, bottom blue, with alpha falling.
  RgbaImage picture{3, 3, {}};
  // Each colour fills a whole row, so the coder meets runs of three equal pixels. The differing
  // alpha values matter only for the sprite coding, which keeps a fourth byte.
  for (const std::array<uint8_t, 4> colour : {std::array<uint8_t, 4>{255, 0, 0, 255}, {128, 128, 128, 128},
                                              {0, 0, 255, 1}}) {
    for (int x = 0; x < 3; ++x) picture.pixels.insert(picture.pixels.end(), colour.begin(), colour.end());
  }
  RgbaImage grey{3, 3, {}};
  // Nine different levels mean that no pixel repeats, the opposite case to the rows above.
  for (uint8_t level = 0; level < 9; ++level) grey.pixels.insert(grey.pixels.end(), {level, level, level, 255});
  // This second input stays the same for all codings, while 0.png is written anew for each case.
  Write("in/1.png", EncodePng(grey).value());
  struct Case {
    const char* flag;
    OdnPictureKind kind;
  };
  const Case kCases[] = {
      {"--rle3", OdnPictureKind::kScreen}, {"--rle4", OdnPictureKind::kSprite}, {"--mask", OdnPictureKind::kMask}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flag);
    // A mask takes grey pictures only.
    const RgbaImage& first = c.kind == OdnPictureKind::kMask ? grey : picture;
    Write("in/0.png", EncodePng(first).value());
    const Result built = Run({"build", Path("out.odn"), "--absolute", c.flag, Path("in")});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::vector<uint8_t> archive = ReadBack("out.odn");
    // A decoded mask has three bytes per pixel like a screen picture; only a sprite has four.
    const size_t pixelBytes = c.kind == OdnPictureKind::kSprite ? 4 : 3;
    const RgbaImage* const sources[] = {&first, &grey};
    for (size_t i = 0; i < 2; ++i) {
      const std::optional<std::vector<uint8_t>> entry = odnkit_reference::ReadEntry(archive, i, false);
      ASSERT_TRUE(entry.has_value());
      EXPECT_EQ(odnkit_reference::DecodeRle(*entry, pixelBytes, 9).pixels, EnginePixels(*sources[i], c.kind).value());
    }
  }
}

TEST_F(OdnpackTest, WritesPngFramesAsARawFrameStore) {
  // All colour bytes differ, so swapped channels, pixels or frames would change the result.
  RgbaImage frames[2] = {{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}}, {2, 1, {7, 8, 9, 255, 10, 11, 12, 255}}};
  Write("frames/0.png", EncodePng(frames[0]).value());
  Write("frames/1.png", EncodePng(frames[1]).value());
  Write("odd/0.png", EncodePng(RgbaImage{1, 1, {0, 0, 0, 255}}).value());
  const Result built = Run({"frames", Path("f.odn"), Path("frames")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, Path("f.odn") + ": 2 frames\n");
  EXPECT_EQ(ReadBack("f.odn"), BuildRawFrames(frames).value());
  // `frames` takes no offset flag, so this is a wrong command line and not a failed run.
  EXPECT_EQ(Run({"frames", Path("g.odn"), "--relative", Path("frames")}).status, 2);
  const Result mixed = Run({"frames", Path("g.odn"), Path("frames"), Path("odd")});
  EXPECT_EQ(mixed.status, 1);
  // Frames are numbered from 0 across all inputs: the folder "frames" gives 0 and 1, so the odd
  // one is 2.
  EXPECT_NE(mixed.err.find("frame 2 is 1 x 1"), std::string::npos) << mixed.err;
  EXPECT_FALSE(fs::exists(folder_ / "g.odn"));
}

TEST_F(OdnpackTest, FailsWithAClearMessage) {
  Write("in/a.bin", "data");
  Write("in/b.bin", "data");
  Write("text/a.txt", "not a picture");
  Write("missing.txt", "# one good line, one bad\nin/a.bin\nin/nothere.bin\n");
  Write("empty/.keep", "");
  Write("old/a.bin", "data");
  // The output lies inside the input folder here, so collecting the folder would pick up the
  // archive being replaced.
  Write("old/out.odn", "an archive from an earlier run");
  const std::string out = Path("out.odn");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;
  };
  const Case kCases[] = {
      {{}, 2, "usage:"},
      {{"pack"}, 2, "unknown command pack"},
      {{"build", out, Path("in")}, 2, "give --relative or --absolute"},
      {{"build", out, "--relative", "--absolute", Path("in")}, 2, "only one of --relative and --absolute"},
      {{"build", out, "--relative", "--rle3", "--mask", Path("in")}, 2, "only one entry coding"},
      {{"build", out, "--relative", "--fast", Path("in")}, 2, "unknown option --fast"},
      {{"build", out, "--relative"}, 2, "at least one input"},
      {{"build", out, "--relative", Path("nothere")}, 1, "no such folder or list file"},
      {{"build", out, "--relative", Path("missing.txt")}, 1, "missing.txt:3: not a file: in/nothere.bin"},
      {{"build", out, "--relative", Path("empty")}, 1, "hold no files"},
      {{"build", out, "--relative", "--rle3", Path("text")}, 1, "a.txt: not a PNG file"},
      {{"build", Path("old/out.odn"), "--relative", Path("old")}, 1, "is the output archive itself"},
      {{"index", Path("nothere.odn")}, 1, "cannot open"},
      {{"index", Path("in/a.bin")}, 1, "no end record"},
      {{"index", Path("in/a.bin"), "--rle3"}, 2, "unknown option --rle3"},
  };
  for (const Case& c : kCases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.error;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    // Checked after every row, so that a partial archive is reported against the command that left
    // it.
    EXPECT_FALSE(fs::exists(out)) << c.error;
  }
  // The refused build must also leave the earlier archive as it was.
  EXPECT_EQ(ReadBack("old/out.odn"), Bytes("an archive from an earlier run"));
}

// A save as its fields: the masks undone, only the fields that are set unless --all.
TEST_F(OdnpackTest, PrintsASaveAsItsFields) {
  std::vector<uint8_t> save(11968, 0);
  // The byte is stored XORed with 0x3B, so a stored 0x3B reads as zero.
  save[0] = 12 ^ 0x3B;           // mode
  for (size_t i = 1; i <= 100; ++i) save[i] = 0x3B;  // every flag off
  // Flag n lies at byte n + 1, because byte 0 is the mode. The output is 1 for any flag that is
  // on, not the stored value.
  save[8] = 0x10;                // but flag 7
  // The first byte counts in steps of 255, not 256: 1 * 255 + 2 = 257, where base 256 would give
  // 258.
  save[202] = 1;                 // statements 255 + 2
  save[203] = 2;
  save[10958] = 'h' ^ 0x3B;      // the title's first byte
  // The other 49 bytes of the 50-byte title read as zero, which ends the text after "h".
  for (size_t i = 10959; i < 10958 + 50; ++i) save[i] = 0x3B;
  Write("save99.odn", save);
  const Result plain = Run({"print-save", Path("save99.odn")});
  EXPECT_EQ(plain.status, 0) << plain.err;
  for (const char* line : {"save\n", "mode = 12\n", "flag[7] = 1\n", "statements = 257\n", "title = \"h\"\n"})
    EXPECT_NE(plain.out.find(line), std::string::npos) << line;
  EXPECT_EQ(plain.out.find("flag[6]"), std::string::npos);
  const Result all = Run({"print-save", Path("save99.odn"), "--all"});
  EXPECT_NE(all.out.find("flag[6] = 0\n"), std::string::npos);
  // One byte short of the 11,968 used above, to show that the size has to match exactly.
  Write("short.odn", std::vector<uint8_t>(11967, 0));
  const Result bad = Run({"print-save", Path("short.odn")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("11968 or 159440 bytes"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace odnkit
