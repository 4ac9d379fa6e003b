#include "engine/media/sound_archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/media/ogg_decoder.h"
#include "engine/media/sound_fixtures_for_tests.h"

namespace {

using sound_fixtures::BufferSamples;
using sound_fixtures::ReferenceDecode;
using sound_fixtures::SoundTest;
using sound_fixtures::ToneSound;

std::span<const uint8_t> Digits(const char* text) { return {reinterpret_cast<const uint8_t*>(text), 8}; }

TEST(ParseIndexDigits, ReadsLowerCaseHexOnly) {
  struct Case {
    const char* digits;
    bool ok;
    uint32_t value;
  };
  const Case kCases[] = {
      {"00000000", true, 0},           {"0000000a", true, 10},     {"00abcdef", true, 0xabcdef},
      {"ffffffff", true, 0xffffffff},  {"12345678", true, 0x12345678},
      {"0000000A", false, 0},  // upper case is not ten
      {"0000000g", false, 0},          {" 0000001", false, 0},     {"-0000001", false, 0},
      {"0000:000", false, 0},
  };
  for (const Case& c : kCases) {
    uint32_t value = 7;
    EXPECT_EQ(ParseIndexDigits(Digits(c.digits), value), c.ok) << c.digits;
    EXPECT_EQ(value, c.ok ? c.value : 7u) << c.digits;
  }
}

class SoundArchiveTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(platform::OpenAudioDevice());
  }
  std::FILE* Open(const char* name) { return platform::OpenGameFile(name, "rb"); }
  // The entry's samples as libvorbisfile decodes them.
  std::vector<int16_t> Want(const std::string& pack, int entry) {
    return ReferenceDecode(streams_[pack][size_t(entry)]);
  }
};

// Damaged indexes: every bad record is refused, through the reader and through the loaders, and the
// channel that asked is left empty (the sanitizer build checks that nothing is read out of bounds).
TEST_F(SoundArchiveTest, DamagedIndexesAreRefused) {
  WritePack("good.odn", {ToneSound(3000, 400), ToneSound(4000, 600)});
  const std::vector<uint8_t> good = ReadBytes("good.odn");
  auto patched = [&](size_t at, const char* text) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + at, text, std::strlen(text));
    return bytes;
  };
  const std::vector<uint8_t> truncated(good.begin(), good.end() - 100);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t entry;
  };
  const Case kCases[] = {
      {"a negative entry", good, -1},
      {"the closing record", good, 2},
      {"records past the file", good, 1000},
      {"an upper-case digit", patched(8, "0000004A"), 0},
      {"a digit that is no digit", patched(32, "00z00000"), 1},
      {"an end before the start", patched(24 + 8, "00000010"), 0},
      {"an end past the file", patched(48 + 8, "0fffffff"), 1},
      {"an empty entry", patched(24 + 8, "00000048"), 0},
      {"a length no buffer holds", patched(16, "ffffffff"), 0},
      {"the file cut in the last entry", truncated, 1},
      {"the index cut", std::vector<uint8_t>(good.begin(), good.begin() + 40), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes("data04.odn", c.file);
    std::vector<uint8_t> data(5, 1);
    std::FILE* file = Open("data04.odn");
    EXPECT_FALSE(ReadSoundPackEntry(file, c.entry, data).has_value());
    EXPECT_TRUE(data.empty());
    std::fclose(file);

    platform::SoundBufferPtr previous = platform::CreateSoundBuffer(64, 1);
    EXPECT_EQ(LoadSeFromPack(c.entry, Open("data04.odn"), 0, previous, 1), nullptr);
    EXPECT_EQ(previous, nullptr);
    WriteBytes("data05.odn", c.file);
    EXPECT_FALSE(PlayBgmFromPack(c.entry, 0));
    EXPECT_EQ(gBgmBuffer, nullptr);
    EXPECT_FALSE(PlayVoiceFromPack(c.entry, Open("data05.odn"), 0));
    EXPECT_EQ(gVoiceBuffer, nullptr);
  }
  // The cut file still serves its first entry whole.
  WriteBytes("data04.odn", truncated);
  std::vector<uint8_t> data;
  std::FILE* file = Open("data04.odn");
  std::optional<SoundPackEntry> first = ReadSoundPackEntry(file, 0, data);
  std::fclose(file);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->decodedLength, 6000u);
  EXPECT_EQ(data, streams_["good.odn"][0]);
}

// Music: a stereo buffer exactly the index length, so it loops without a gap, playing looped and muted
// while music is off. Sound effects and voices: mono, 16 bytes longer, the tail left silent, panned by
// the current page. Each decodes to what the library decodes.
TEST_F(SoundArchiveTest, LoadersMakeBuffersOfTheIndexLengths) {
  WriteMusicPack();
  WriteSePack(3);
  for (uint8_t musicOn : {1, 0}) {
    SCOPED_TRACE(musicOn);
    gSoundOn[1] = musicOn;
    ASSERT_TRUE(PlayBgmFromPack(1, -1500));
    ASSERT_TRUE(gBgmBuffer);
    EXPECT_EQ(gBgmBuffer->Size(), MusicBytes(1));
    EXPECT_EQ(gBgmBuffer->Channels(), 2);
    EXPECT_EQ(gBgmBuffer->Status(), platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
    EXPECT_EQ(gBgmBuffer->Volume(), musicOn ? -1500 : -10000);
    EXPECT_EQ(gBgmBuffer->Pan(), 0);
    WaitForDecodeWorkers();
    EXPECT_EQ(BufferSamples(*gBgmBuffer, MusicBytes(1)), Want("data05.odn", 1));
  }

  struct PanCase {
    int32_t code;
    int32_t pan;
  };
  for (const PanCase& p : {PanCase{0, 0}, PanCase{1, -10000}, PanCase{2, 10000}, PanCase{-3, 10000}}) {
    SCOPED_TRACE(p.code);
    gBacklog[0].pan = p.code;
    platform::SoundBufferPtr se;
    se = LoadSeFromPack(2, Open("data04.odn"), -700, se, 0);
    ASSERT_TRUE(se);
    EXPECT_FALSE(se->IsPlaying());
    EXPECT_EQ(se->Size(), SeBytes(2) + 16);
    EXPECT_EQ(se->Volume(), -700);
    EXPECT_EQ(se->Pan(), p.pan);
    WaitForDecodeWorkers();
    std::vector<int16_t> samples = BufferSamples(*se, se->Size());
    EXPECT_EQ(std::vector<int16_t>(samples.begin(), samples.begin() + SeBytes(2) / 2), Want("data04.odn", 2));
    EXPECT_EQ(std::vector<int16_t>(samples.end() - 8, samples.end()), std::vector<int16_t>(8, 0));
  }

  gBacklog[0].pan = 1;
  ASSERT_TRUE(PlayVoiceFromPack(1, Open("data04.odn"), -400));
  ASSERT_TRUE(gVoiceBuffer);
  EXPECT_EQ(gVoiceBuffer->Status(), platform::kSoundStatusPlaying);
  EXPECT_EQ(gVoiceBuffer->Pan(), -10000);
  EXPECT_EQ(gVoiceBuffer->Size(), SeBytes(1) + 16);
}

// A sound line decodes its whole entry before the loader returns.
TEST_F(SoundArchiveTest, SoundLinesAreDecodedBeforeTheyAreReturned) {
  WriteSePack(2);
  platform::SoundBufferPtr line = LoadSoundLineFromPack(1, Open("data04.odn"), -300, 2);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->IsPlaying());
  EXPECT_EQ(BufferSamples(*line, SeBytes(1)), Want("data04.odn", 1));
  EXPECT_EQ(LoadSoundLineFromPack(1, Open("data04.odn"), -300, 5), nullptr);
}

// Raw sounds: the entry copied `times` times, checked before anything is allocated.
TEST_F(SoundArchiveTest, RawSoundsRepeatWithinBounds) {
  odnkit::PcmSound a, b;
  a.samples = {1, 2, 3};
  b.samples = {-5, 6, -7, 8, 9};
  const odnkit::PcmSound sounds[] = {a, b};
  WriteBytes("data04.odn", odnkit::BuildRawSoundArchive(sounds).value());
  platform::SoundBufferPtr once = LoadRawPcmSound(1, Open("data04.odn"));
  ASSERT_TRUE(once);
  EXPECT_EQ(BufferSamples(*once, once->Size()), b.samples);
  platform::SoundBufferPtr thrice = LoadRepeatedRawPcmSound(0, Open("data04.odn"), 3);
  ASSERT_TRUE(thrice);
  EXPECT_EQ(BufferSamples(*thrice, thrice->Size()), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(thrice->Pan(), 0);
  ASSERT_TRUE(LoadRepeatedRawPcmSound(0, Open("data04.odn"), kMaxRawRepeats));
  for (int32_t times : {0, -1, kMaxRawRepeats + 1, 0x00ffffff}) {
    EXPECT_EQ(LoadRepeatedRawPcmSound(0, Open("data04.odn"), times), nullptr) << times;
  }
  // Entry 2 is the closing record, entry 3 the end record "ffffffff".
  for (int32_t entry : {2, 3, -1, 100}) EXPECT_EQ(LoadRawPcmSound(entry, Open("data04.odn")), nullptr) << entry;
}

// Stopping the voice mid-decode ends only the voice worker: a sound effect decoding at the same time
// completes. Two loads through decoder slot 4 (the extra channel, then SE slot 0): the second stops
// the first worker before it reuses the slot, and the first buffer stays with its channel.
TEST_F(SoundArchiveTest, StoppingOneWorkerLeavesTheOthers) {
  WritePack("data04.odn", {ToneSound(400'000, 310), ToneSound(300'000, 470), ToneSound(5000, 800)});
  ASSERT_TRUE(PlayVoiceFromPack(0, Open("data04.odn"), 0));
  platform::SoundBufferPtr se;
  se = LoadSeFromPack(1, Open("data04.odn"), 0, se, 2);
  ASSERT_TRUE(se);
  StopSoundChannels(SoundChannelVoice);
  EXPECT_EQ(gVoiceBuffer, nullptr);
  EXPECT_FALSE(gVoiceThread.joinable());
  EXPECT_FALSE(gVoiceDecoder.Active());
  EXPECT_TRUE(gVoiceData.empty());
  WaitForDecodeWorkers();
  EXPECT_EQ(BufferSamples(*se, 600'000), Want("data04.odn", 1));

  platform::SoundBufferPtr extra;
  extra = LoadSeFromPack(0, Open("data04.odn"), 0, extra, 4);
  ASSERT_TRUE(extra);
  platform::SoundBufferPtr slot0;
  slot0 = LoadSeFromPack(2, Open("data04.odn"), 0, slot0, 4);
  ASSERT_TRUE(slot0);
  EXPECT_TRUE(extra);
  WaitForDecodeWorkers();
  EXPECT_EQ(BufferSamples(*slot0, 10'000), Want("data04.odn", 2));
  EXPECT_FALSE(SeWorkerDecoding(4, extra.get()));
}

// A voice loaded while auto mode waits for voices stamps the auto-advance start one second after the
// voice's end, in whole seconds: 3.5 s (308,700 bytes) gives now + 3000 + 1000.
TEST_F(SoundArchiveTest, VoicesStampTheAutoAdvance) {
  WritePack("snd/data00.odn", {ToneSound(154'350, 440)});
  struct Case {
    uint8_t autoMode, waitVoice;
    bool stamped;
  };
  for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
    gAutoMode = c.autoMode;
    gOptAutoWaitVoice = c.waitVoice;
    gAutoAdvanceFrom = 5;
    const int32_t now = int32_t(platform::TimeMs());
    ASSERT_TRUE(PlayVoiceFromPack(0, Open("snd/data00.odn"), 0));
    EXPECT_EQ(gAutoAdvanceFrom, c.stamped ? now + 4000 : 5);
  }
}

}  // namespace
