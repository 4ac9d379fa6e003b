#include "engine/media/ogg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/media/sound_fixtures_for_tests.h"

namespace {

using sound_fixtures::BufferSamples;
using sound_fixtures::ReferenceDecode;
using sound_fixtures::ToneSound;
using Rule = OggMemoryDecoder::HeaderRule;

TEST(FloatSampleToPcm, TruncatesTowardZeroAndClamps) {
  struct Case {
    float sample;
    int16_t want;
  };
  const Case kCases[] = {
      {1.0f, 32767},      {-1.0f, -32767},    {1.5f, 32767},       {-1.5f, -32768},
      {0.99999f, 32766},  {0.5f, 16383},      {-0.5f, -16383},     {0.00001f, 0},
      {-0.00001f, 0},     {1e30f, 32767},     {-std::numeric_limits<float>::infinity(), -32768},
      {std::nanf(""), -32768},
  };
  for (const Case& c : kCases) EXPECT_EQ(FloatSampleToPcm(c.sample), c.want) << c.sample;
}

class OggDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallHeadless();
    ASSERT_TRUE(platform::OpenAudioDevice());
  }
  // Decodes the whole stream page by page; the number of steps is bounded by the data.
  static int DecodeAll(OggMemoryDecoder& decoder, platform::SoundBuffer& buffer) {
    int steps = 0;
    while (decoder.DecodePage(buffer) == 0) ++steps;
    return steps;
  }
  OggMemoryDecoder decoder_;
};

// Fed in 4096-byte blocks from memory, the decoder gives what libvorbisfile gives for the whole
// stream, sample for sample, and the length the pack's index records.
TEST_F(OggDecoderTest, DecodesSampleForSampleAsTheLibrary) {
  struct Case {
    int channels;
    size_t frames;
  };
  // Five channels make batches of 819 frames, fewer than a long packet gives: its frames are then taken
  // out in two batches of unequal size. (Six would do as well, but libvorbisenc leaks its 5.1 setup.)
  const Case kCases[] = {{1, 12'345}, {1, 100'000}, {2, 30'001}, {2, 2}, {5, 30'001}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frames) + " frames");
    const odnkit::PcmSound sound = ToneSound(c.frames, 440.0, c.channels, 0.9);
    const std::vector<uint8_t> stream = odnkit::EncodeOggVorbis(sound).value();
    const std::vector<int16_t> want = ReferenceDecode(stream);
    ASSERT_EQ(want.size() * 2, sound.PcmBytes());
    // Mono buffers carry 16 bytes more than their PCM, as the voice and SE loaders make them.
    const uint32_t length = uint32_t(sound.PcmBytes());
    const uint32_t size = length + (c.channels == 1 ? 16 : 0);
    // The device's buffers are mono or stereo; the decoder writes the stream's bytes whatever they hold.
    platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(size, std::min(c.channels, 2));
    ASSERT_TRUE(buffer);
    ASSERT_EQ(decoder_.Open(stream, size, c.channels == 1 ? Rule::kFirstBlock : Rule::kReadOn), 1);
    EXPECT_EQ(decoder_.StreamChannels(), c.channels);
    DecodeAll(decoder_, *buffer);
    EXPECT_TRUE(decoder_.Ended());
    EXPECT_EQ(decoder_.WriteOffset(), length);
    EXPECT_EQ(BufferSamples(*buffer, length), want);
    const std::vector<int16_t> all = BufferSamples(*buffer, size);
    EXPECT_TRUE(std::all_of(all.begin() + ptrdiff_t(length / 2), all.end(), [](int16_t s) { return s == 0; }));
    decoder_.Close();
  }
}

// A wrong length in the index: PCM past a shorter buffer is dropped, a longer buffer keeps its tail silent.
TEST_F(OggDecoderTest, KeepsToTheBufferWhateverTheStreamLength) {
  const odnkit::PcmSound sound = ToneSound(20'000, 660.0);
  const std::vector<uint8_t> stream = odnkit::EncodeOggVorbis(sound).value();
  const std::vector<int16_t> want = ReferenceDecode(stream);
  for (uint32_t size : {uint32_t(1000), uint32_t(sound.PcmBytes() / 2 + 1), uint32_t(sound.PcmBytes() * 2)}) {
    SCOPED_TRACE(size);
    platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(size, 1);
    ASSERT_EQ(decoder_.Open(stream, size, Rule::kFirstBlock), 1);
    DecodeAll(decoder_, *buffer);
    const uint32_t written = std::min<uint32_t>(size, uint32_t(sound.PcmBytes()));
    EXPECT_EQ(decoder_.WriteOffset(), written);
    const std::vector<int16_t> got = BufferSamples(*buffer, size);
    for (size_t i = 0; i < got.size(); ++i) {
      const int16_t expected = 2 * i < written ? want[i] : 0;
      if (got[i] != expected) {
        ADD_FAILURE() << "sample " << i << " is " << got[i] << ", not " << expected;
        break;
      }
    }
  }
}

// The same stream whose setup header does not fit the first block: refused by the voice and SE rule,
// decoded by the music rule.
TEST_F(OggDecoderTest, OnlyTheMusicRuleReadsOnForTheHeaders) {
  const odnkit::PcmSound sound = ToneSound(8000, 330.0, 2);
  odnkit::VorbisOptions rich;
  rich.quality = 0.5f;  // stereo at this quality has a setup header past 4096 bytes
  const std::vector<uint8_t> stream = odnkit::EncodeOggVorbis(sound, rich).value();
  platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(uint32_t(sound.PcmBytes()), 2);
  EXPECT_EQ(decoder_.Open(stream, buffer->Size(), Rule::kFirstBlock), -1);
  EXPECT_FALSE(decoder_.Active());
  EXPECT_EQ(decoder_.DecodePage(*buffer), 1);
  ASSERT_EQ(decoder_.Open(stream, buffer->Size(), Rule::kReadOn), 1);
  DecodeAll(decoder_, *buffer);
  EXPECT_EQ(BufferSamples(*buffer, buffer->Size()), ReferenceDecode(stream));
}

// Damaged entries: refused at Open and left closed, or, cut short after the headers, decoded up to the
// end of the entry and no further (the sanitizer build reads every entry from an exact-size heap copy).
TEST_F(OggDecoderTest, DamagedEntriesEndCleanly) {
  const odnkit::PcmSound sound = ToneSound(300'000, 500.0);
  const std::vector<uint8_t> stream = odnkit::EncodeOggVorbis(sound).value();
  ASSERT_GT(stream.size(), 10'000u);
  const std::vector<int16_t> want = ReferenceDecode(stream);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(stream.begin(), stream.begin() + ptrdiff_t(n)); };
  std::vector<uint8_t> badId = stream;
  badId[28 + 1] ^= 0xff;  // "vorbis" of the identification header
  std::vector<uint8_t> noise(5000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int open;  // with the first-block rule, then the read-on rule
    int openReadOn;
  };
  const Case kCases[] = {
      {"empty", {}, -1, -1},
      {"noise", noise, -1, -1},
      {"the first page only", cut(58), -1, -1},
      {"headers cut short", cut(3000), -1, -1},
      {"identification header damaged", badId, -1, -1},
      {"audio cut short", cut(stream.size() / 2), 1, 1},
      {"one byte missing", cut(stream.size() - 1), 1, 1},
  };
  platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(uint32_t(sound.PcmBytes()) + 16, 1);
  for (const Case& c : kCases) {
    for (Rule rule : {Rule::kFirstBlock, Rule::kReadOn}) {
      SCOPED_TRACE(std::string(c.name) + (rule == Rule::kReadOn ? ", read on" : ", first block"));
      // A heap copy of exactly the entry's size, so that a read past it is caught.
      const std::vector<uint8_t> entry = c.data;
      const int result = decoder_.Open(entry, buffer->Size(), rule);
      EXPECT_EQ(result, rule == Rule::kReadOn ? c.openReadOn : c.open);
      if (result != 1) {
        EXPECT_FALSE(decoder_.Active());
        EXPECT_EQ(decoder_.DecodePage(*buffer), 1);
        EXPECT_EQ(decoder_.WriteOffset(), 0u);
        decoder_.Close();
        continue;
      }
      EXPECT_LE(DecodeAll(decoder_, *buffer), int(entry.size() / 64 + 16));
      EXPECT_EQ(decoder_.BytesFed(), entry.size());
      const uint32_t written = decoder_.WriteOffset();
      EXPECT_GT(written, 0u);
      EXPECT_LE(written, sound.PcmBytes());
      std::vector<int16_t> got = BufferSamples(*buffer, written);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
      decoder_.Close();
      decoder_.Close();
    }
  }
}

// Open on an open decoder closes it first (the leak checker of the sanitizer build sees the rest).
TEST_F(OggDecoderTest, OpenOnAnOpenDecoderStartsAfresh) {
  const odnkit::PcmSound first = ToneSound(9000, 700.0);
  const odnkit::PcmSound second = ToneSound(7000, 350.0);
  const std::vector<uint8_t> a = odnkit::EncodeOggVorbis(first).value();
  const std::vector<uint8_t> b = odnkit::EncodeOggVorbis(second).value();
  platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(uint32_t(second.PcmBytes()), 1);
  ASSERT_EQ(decoder_.Open(a, buffer->Size(), Rule::kFirstBlock), 1);
  decoder_.DecodePage(*buffer);
  ASSERT_EQ(decoder_.Open(b, buffer->Size(), Rule::kFirstBlock), 1);
  EXPECT_EQ(decoder_.WriteOffset(), 0u);
  DecodeAll(decoder_, *buffer);
  EXPECT_EQ(BufferSamples(*buffer, buffer->Size()), ReferenceDecode(b));
}

}  // namespace
