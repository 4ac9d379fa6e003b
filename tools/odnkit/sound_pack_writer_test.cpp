#include "tools/odnkit/sound_pack_writer.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstring>
#include <string>

#include "format/odn_format.h"
#include "tools/odnkit/reference_reader_for_tests.h"

namespace odnkit {
namespace {

std::string Text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

PcmSound Beep(size_t frames, int channels = 1) {
  const Tone tones[] = {{440.0, 0.4}, {1250.0, 0.1}};
  return SynthesiseTones(tones, frames, channels);
}

struct StreamFacts {
  int pages = 0;
  long headerBytes = 0;  // the bytes up to the end of the page with the third header
  int channels = 0;
  long rate = 0;
  bool firstPageHoldsOnlyTheIdHeader = false;
  bool lastPageEndsTheStream = false;
  ogg_int64_t lastGranule = -1;
};

// What libogg and libvorbis see in a stream fed to them whole.
StreamFacts InspectStream(std::span<const uint8_t> stream) {
  StreamFacts facts;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, long(stream.size()));
  std::memcpy(buffer, stream.data(), stream.size());
  ogg_sync_wrote(&sync, long(stream.size()));
  ogg_stream_state os;
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  int headers = 0;
  long bytes = 0;
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (facts.pages++ == 0) ogg_stream_init(&os, ogg_page_serialno(&page));
    bytes += page.header_len + page.body_len;
    ogg_stream_pagein(&os, &page);
    ogg_packet packet;
    int packetsOnPage = 0;
    while (ogg_stream_packetout(&os, &packet) == 1) {
      ++packetsOnPage;
      if (headers < 3 && vorbis_synthesis_headerin(&info, &comment, &packet) == 0 && ++headers == 3)
        facts.headerBytes = bytes;
    }
    if (facts.pages == 1) facts.firstPageHoldsOnlyTheIdHeader = packetsOnPage == 1 && ogg_page_bos(&page);
    facts.lastPageEndsTheStream = ogg_page_eos(&page) != 0;
    facts.lastGranule = ogg_page_granulepos(&page);
  }
  facts.channels = info.channels;
  facts.rate = info.rate;
  if (facts.pages > 0) ogg_stream_clear(&os);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  ogg_sync_clear(&sync);
  return facts;
}

// Mono and stereo streams are whole Vorbis streams at 44,100 Hz whose last granule is the sound's
// length; a mono sound at the default quality has its headers within 4096 bytes, which the engine's
// voice and sound-effect decoders require.
TEST(SoundPackWriter, EncodesStreamsTheEngineDecoders) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const PcmSound sound = Beep(30'000, channels);
    std::optional<std::vector<uint8_t>> stream = EncodeOggVorbis(sound);
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(Text(std::span(*stream).first(4)), "OggS");
    const StreamFacts facts = InspectStream(*stream);
    EXPECT_EQ(facts.channels, channels);
    EXPECT_EQ(facts.rate, 44100);
    EXPECT_TRUE(facts.firstPageHoldsOnlyTheIdHeader);
    EXPECT_TRUE(facts.lastPageEndsTheStream);
    EXPECT_EQ(facts.lastGranule, 30'000);
    if (channels == 1) {
      EXPECT_LE(facts.headerBytes, 4096);
    }
    // The same sound encodes to the same bytes, so packs are reproducible.
    EXPECT_EQ(EncodeOggVorbis(sound), stream);
  }
  PcmSound wrongRate = Beep(100);
  wrongRate.sampleRate = 22050;
  std::string error;
  EXPECT_FALSE(EncodeOggVorbis(wrongRate, {}, &error).has_value());
  EXPECT_FALSE(error.empty());
}

// Record i holds entry i's absolute offset and decoded length; the closing record holds the end of
// the last entry; entries follow the index back to back.
TEST(SoundPackWriter, WritesTheIndexByteForByte) {
  SoundPackWriter writer;
  writer.AddEntry({'A', 'B'}, 0x1234);
  writer.AddEntry({'C', 'D', 'E'}, 0xabcdef);
  std::optional<std::vector<uint8_t>> pack = writer.Build();
  ASSERT_TRUE(pack.has_value());
  EXPECT_EQ(Text(*pack),
            "00000000" "00000048" "00001234"
            "00000001" "0000004a" "00abcdef"
            "00000002" "0000004d" "00000000"
            "ABCDE");
}

TEST(SoundPackWriter, PackedSoundsReadBackAtTheirPlaces) {
  SoundPackWriter writer;
  const PcmSound sounds[] = {Beep(5000), Beep(12'345), Beep(1)};
  for (const PcmSound& sound : sounds) ASSERT_TRUE(writer.AddSound(sound).has_value());
  std::optional<std::vector<uint8_t>> pack = writer.Build();
  ASSERT_TRUE(pack.has_value());
  for (size_t i = 0; i < std::size(sounds); ++i) {
    SCOPED_TRACE(i);
    const size_t record = i * kSoundPackRecordSize;
    const uint32_t offset = odnkit_reference::ReadDigits(*pack, record + kSoundPackOffsetField);
    const uint32_t length = odnkit_reference::ReadDigits(*pack, record + kSoundPackLengthField);
    const uint32_t next = odnkit_reference::ReadDigits(*pack, record + kSoundPackRecordSize + kSoundPackOffsetField);
    EXPECT_EQ(length, sounds[i].PcmBytes());
    ASSERT_LE(offset, next);
    ASSERT_LE(next, pack->size());
    const std::vector<uint8_t> entry(pack->begin() + offset, pack->begin() + next);
    EXPECT_EQ(entry, EncodeOggVorbis(sounds[i]).value());
  }
}

// The raw archive is the picture container with absolute offsets, each entry mono PCM bytes.
TEST(RawSoundArchive, EntriesAreMonoPcmAtAbsoluteOffsets) {
  PcmSound stereo;
  stereo.channels = 2;
  stereo.samples = {100, 300, -1000, -2000};
  PcmSound mono;
  mono.samples = {1, -2, 0x1234};
  const PcmSound sounds[] = {mono, stereo};
  std::optional<std::vector<uint8_t>> archive = BuildRawSoundArchive(sounds);
  ASSERT_TRUE(archive.has_value());
  const std::vector<uint8_t> want0 = {0x01, 0x00, 0xfe, 0xff, 0x34, 0x12};
  const std::vector<uint8_t> want1 = {200, 0x00, 0x24, 0xfa};  // 200 and -1500
  EXPECT_EQ(odnkit_reference::ReadEntry(*archive, 0, false), want0);
  EXPECT_EQ(odnkit_reference::ReadEntry(*archive, 1, false), want1);
}

TEST(PcmSound, WavFilesReadBackAndComeToTheGameFormat) {
  PcmSound speech;
  speech.sampleRate = 22050;
  speech.samples = {0, 1000, 2000, 3000};
  std::optional<PcmSound> read = ParseWav(FormatWav(speech));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->sampleRate, 22050u);
  EXPECT_EQ(read->samples, speech.samples);

  // A streamed WAV (espeak-ng's) gives 0xffffffff as the data size: the data runs to the end.
  std::vector<uint8_t> streamed = FormatWav(speech);
  std::memset(streamed.data() + 40, 0xff, 4);
  ASSERT_TRUE(ParseWav(streamed).has_value());
  EXPECT_EQ(ParseWav(streamed)->samples, speech.samples);

  const PcmSound doubled = ToGameFormat(speech, 2);
  EXPECT_EQ(doubled.sampleRate, 44100u);
  EXPECT_EQ(doubled.samples, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2500, 2500,
                                                   3000, 3000, 3000, 3000}));
  EXPECT_EQ(ToGameFormat(doubled, 1).samples, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000}));

  std::string error;
  std::vector<uint8_t> eightBit = FormatWav(speech);
  eightBit[34] = 8;
  EXPECT_FALSE(ParseWav(eightBit, &error).has_value());
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ParseWav(std::vector<uint8_t>(20, 0)).has_value());
}

TEST(PcmSound, TonesStartAndEndSilentAtTheirLevel) {
  const Tone tone[] = {{1000.0, 0.5}};
  const PcmSound sound = SynthesiseTones(tone, 44'100, 2);
  ASSERT_EQ(sound.Frames(), 44'100u);
  EXPECT_EQ(sound.samples.front(), 0);
  EXPECT_EQ(sound.samples.back(), 0);
  double sum = 0;
  for (size_t i = 0; i < sound.samples.size(); i += 2) sum += double(sound.samples[i]) * sound.samples[i];
  EXPECT_NEAR(std::sqrt(sum / double(sound.Frames())), 0.5 * 32767 / std::sqrt(2.0), 150.0);
  // The right channel runs a quarter turn ahead of the left.
  const double phase = 2 * 3.14159265358979 * 1000 * 1000 / 44100.0;
  EXPECT_NEAR(sound.samples[2 * 1000] / 32767.0, 0.5 * std::sin(phase), 0.001);
  EXPECT_NEAR(sound.samples[2 * 1000 + 1] / 32767.0, 0.5 * std::cos(phase), 0.001);
}

}  // namespace
}  // namespace odnkit
