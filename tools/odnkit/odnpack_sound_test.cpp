/*
 * Tests the three sound commands by running them with real argument lists in a temporary folder.
 * The first test makes one WAV with `tone` and one by hand at half the sample rate, packs both,
 * and reads the archives back through the odnkit_reference functions. The second runs a table of
 * failing command lines and checks the status and message of each.
 */
#include "tools/odnkit/odnpack_sound.h"

#include <gtest/gtest.h>

#include "format/odn_format.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/odnpack.h"
#include "tools/odnkit/odnpack_fixture_for_tests.h"
#include "tools/odnkit/reference_reader_for_tests.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace fs = std::filesystem;

namespace odnkit {
namespace {

class OdnpackSoundTest : public OdnpackCommandTest {
 protected:
  void SetUp() override {
    // The base must run first: it empties and creates folder_, and would delete "in" if it came
    // later.
    OdnpackCommandTest::SetUp();
    fs::create_directories(folder_ / "in");
  }
};

// tone writes the WAV; soundpack packs WAV inputs in name order, resampled and at the pack's channel
// count, with each record's decoded length; rawsound packs the same inputs as mono PCM.
TEST_F(OdnpackSoundTest, PacksWavInputs) {
  ASSERT_EQ(Run({"tone", Path("in/a.wav"), "--ms=250", "440", "660"}).status, 0);
  PcmSound speech;  // as espeak-ng writes it: mono at 22,050 Hz
  speech.sampleRate = 22050;
  // A constant signal keeps its value when resampled, so the first packed sample can be checked
  // exactly at the end of the test.
  speech.samples.assign(1000, 1200);
  ASSERT_TRUE(WriteFileBytes(folder_ / "in/b.wav", FormatWav(speech)));

  std::optional<PcmSound> tone = ReadWavFile(folder_ / "in/a.wav");
  ASSERT_TRUE(tone.has_value());
  EXPECT_EQ(tone->Frames(), 11'025u);
  EXPECT_EQ(tone->channels, 1);

  struct Case {
    const char* channelsFlag;
    uint32_t lengths[2];
  };
  // Lengths are decoded bytes at 2 bytes per sample. The tone has 11,025 frames, so 22,050 bytes
  // in mono and 44,100 in stereo; the 1000 speech frames become 2000 at 44,100 Hz, so 4000 and
  // 8000.
  const Case kCases[] = {{"--mono", {22'050, 4000}}, {"--stereo", {44'100, 8000}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.channelsFlag);
    const Result built = Run({"soundpack", Path("pack.odn"), c.channelsFlag, "--quality=0.2", Path("in")});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::vector<uint8_t> pack = ReadBack("pack.odn");
    for (size_t i = 0; i < 2; ++i) {
      const size_t record = i * kSoundPackRecordSize;
      EXPECT_EQ(odnkit_reference::ReadDigits(pack, record + kSoundPackLengthField), c.lengths[i]);
      const uint32_t offset = odnkit_reference::ReadDigits(pack, record + kSoundPackOffsetField);
      ASSERT_LT(offset + 4, pack.size());
      EXPECT_EQ(std::string(pack.begin() + offset, pack.begin() + offset + 4), "OggS");
    }
    // The record after the two sounds marks the end: its offset is the size of the file.
    EXPECT_EQ(odnkit_reference::ReadDigits(pack, 2 * kSoundPackRecordSize + kSoundPackOffsetField), pack.size());
  }

  ASSERT_EQ(Run({"rawsound", Path("raw.odn"), Path("in/b.wav")}).status, 0);
  std::optional<std::vector<uint8_t>> raw = odnkit_reference::ReadEntry(ReadBack("raw.odn"), 0, false);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->size(), 4000u);
  // Samples are stored low byte first: 1200 is 0x04B0, so the bytes are B0 and 04.
  EXPECT_EQ((*raw)[0] | (*raw)[1] << 8, 1200);
}

TEST_F(OdnpackSoundTest, FailsWithAClearMessage) {
  PcmSound eight;
  eight.samples = {1, 2};
  std::vector<uint8_t> eightBit = FormatWav(eight);
  // Byte 34 is the low byte of the bits-per-sample field in the WAV header, so the file now claims
  // 8-bit samples.
  eightBit[34] = 8;
  ASSERT_TRUE(WriteFileBytes(folder_ / "in/eight.wav", eightBit));
  ASSERT_TRUE(WriteFileBytes(folder_ / "text.txt", std::vector<uint8_t>{'#', '\n'}));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;
  };
  // The folder "in" holds just the 8-bit file, so rows that fail with status 2 stop at the command
  // line, before that file could give status 1.
  const Case kCases[] = {
      {{"soundpack", Path("p.odn")}, 2, "give the output pack"},
      {{"soundpack", Path("p.odn"), "--quality=3", Path("in")}, 2, "--quality takes"},
      {{"soundpack", Path("p.odn"), "--relative", Path("in")}, 2, "unknown option --relative"},
      {{"soundpack", Path("p.odn"), Path("in")}, 1, "only 16-bit integer PCM"},
      {{"soundpack", Path("p.odn"), Path("text.txt")}, 1, "no sounds"},
      {{"rawsound", Path("r.odn"), "--stereo", Path("in")}, 2, "unknown option --stereo"},
      {{"tone", Path("t.wav"), "440"}, 2, "--ms=N"},
      {{"tone", Path("t.wav"), "--ms=100", "loud"}, 2, "not a frequency: loud"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.error);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(folder_ / "p.odn"));
}

}  // namespace
}  // namespace odnkit
