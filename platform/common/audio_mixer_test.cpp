/*
 * Exercises the mixer's public calls with small sample patterns whose mixed output can be worked
 * out by hand. Each test makes its own AudioMixer, creates buffers through it, sets volume, pan
 * and play state, then pulls frames through the Mix helper. Output is interleaved, so frame i has
 * its left sample at 2 * i and its right at 2 * i + 1. Cursors and offsets are in bytes, two per
 * mono frame and four per stereo frame. Pulling frames is what moves playback on, so apart from
 * the threaded test the results don't depend on real time.
 */
#include "platform/common/audio_mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using platform::AudioMixer;
using platform::SoundBufferPtr;

std::shared_ptr<AudioMixer> NewMixer() { return std::make_shared<AudioMixer>(); }

// The span points into the vector's own storage, so the vector must outlive each use of it.
std::span<const uint8_t> AsBytes(const std::vector<int16_t>& samples) {
  return {reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2};
}

// A buffer holding exactly `samples` (interleaved when stereo).
SoundBufferPtr BufferOf(AudioMixer& mixer, const std::vector<int16_t>& samples, int channels) {
  SoundBufferPtr b = mixer.CreateBuffer(uint32_t(samples.size() * 2), channels, platform::kAudioFrequency);
  // The && keeps a refused creation from being dereferenced here. EXPECT is used because gtest's
  // ASSERT macros need a function returning void.
  EXPECT_TRUE(b && b->Write(0, AsBytes(samples)));
  return b;
}

std::vector<int16_t> Mix(AudioMixer& mixer, size_t frames) {
  // The 12345 fill makes a sample that Mix left untouched stand out from silence.
  std::vector<int16_t> out(2 * frames, 12345);
  mixer.Mix(out);
  return out;
}

uint32_t PlayCursor(const SoundBufferPtr& b) { return b->GetCurrentPosition().play; }

// Settings in hundredths of a decibel and the amplitude expected on each side, which is 10^(v /
// 2000): -600 gives 10^-0.3 = 0.501187.
struct GainCase {
  int32_t volume, pan;
  double left, right;
};
// The pan adds to the volume on the far side only. For {-1000, -1000} the left keeps -1000
// (0.316228) and the right gets -2000 (0.1). In the last row the left reaches -3000 - 8000 =
// -11000, below -10000, so it must be exactly 0.
const GainCase kGainCases[] = {
    {0, 0, 1.0, 1.0},
    {-600, 0, 0.501187, 0.501187},
    {-2000, 0, 0.1, 0.1},
    {-6000, 0, 0.001, 0.001},
    {-9999, 0, 1.001152e-5, 1.001152e-5},
    {-10000, 0, 0.0, 0.0},
    {0, -10000, 1.0, 0.0},  // left only
    {0, 10000, 0.0, 1.0},   // right only
    {0, -2000, 1.0, 0.1},
    {0, 3000, 0.0316228, 1.0},
    {-1000, -1000, 0.316228, 0.1},
    {-3000, 8000, 0.0, 0.0316228},  // the far side falls below the floor: silent
};

TEST(AudioGain, VolumeAndPanLaw) {
  for (const GainCase& c : kGainCases) {
    platform::StereoGain g = platform::GainOf(c.volume, c.pan);
    // The tolerance scales with the expected gain, so 1.001152e-5 is checked as tightly, in
    // proportion, as 1.0.
    EXPECT_NEAR(g.left, c.left, c.left * 1e-4) << c.volume << " " << c.pan;
    EXPECT_NEAR(g.right, c.right, c.right * 1e-4) << c.volume << " " << c.pan;
    if (c.left == 0.0) {
      EXPECT_EQ(g.left, 0.0f);
    }
    if (c.right == 0.0) {
      EXPECT_EQ(g.right, 0.0f);
    }
  }
}

TEST(AudioGain, MixedOutputFollowsTheLaw) {
  // A constant mono buffer through the mixer gives each side the value times its gain, rounded
  // toward zero.
  for (const GainCase& c : kGainCases) {
    auto mixer = NewMixer();
    SoundBufferPtr b = BufferOf(*mixer, std::vector<int16_t>(64, -20000), 1);
    ASSERT_TRUE(b->SetVolume(c.volume));
    ASSERT_TRUE(b->SetPan(c.pan));
    b->Play(true);
    std::vector<int16_t> out = Mix(*mixer, 8);
    // The cast drops the fraction: at -600 the product is about -10023.7 and the sample -10023.
    EXPECT_EQ(out[0], int16_t(-20000 * platform::GainOf(c.volume, c.pan).left)) << c.volume << " " << c.pan;
    EXPECT_EQ(out[1], int16_t(-20000 * platform::GainOf(c.volume, c.pan).right)) << c.volume << " " << c.pan;
    // Samples 14 and 15 are the last of the eight frames. The allowance is one whole step for the
    // dropped fraction plus the gain's own relative tolerance.
    EXPECT_NEAR(out[14], -20000 * c.left, 1.0 + 20000 * c.left * 1e-4);
    EXPECT_NEAR(out[15], -20000 * c.right, 1.0 + 20000 * c.right * 1e-4);
  }
}

TEST(AudioGain, OutOfRangeValuesAreRefused) {
  auto mixer = NewMixer();
  SoundBufferPtr b = mixer->CreateBuffer(64, 1, platform::kAudioFrequency);
  // Values other than the defaults are set first, so a refused call that reset the setting would
  // show up as well as one that stored the bad value.
  ASSERT_TRUE(b->SetVolume(-1500));
  ASSERT_TRUE(b->SetPan(400));
  for (int32_t v : {1, 150, -10001, -20000}) EXPECT_FALSE(b->SetVolume(v)) << v;
  for (int32_t p : {10001, -10001}) EXPECT_FALSE(b->SetPan(p)) << p;
  EXPECT_EQ(b->Volume(), -1500);
  EXPECT_EQ(b->Pan(), 400);
}

TEST(AudioBuffers, CreationRefusesWhatTheMixerCannotPlay) {
  struct Case {
    uint32_t bytes;
    int channels, frequency;
    bool made;
  };
  // The accepted sizes run from 4 to 0x0FFFFFFF bytes, whatever the channel count: 3 bytes are
  // refused for mono although a mono frame takes only 2. A size needn't be a whole number of
  // frames, as the odd upper limit shows.
  const Case kCases[] = {
      {4, 1, 44100, true},       {4, 2, 44100, true},     {0x0FFFFFFF, 1, 44100, true},
      {3, 1, 44100, false},      {0, 2, 44100, false},    {0x10000000, 1, 44100, false},
      {1000, 0, 44100, false},   {1000, 3, 44100, false}, {1000, 1, 22050, false},
      {1000, 2, 48000, false},
  };
  auto mixer = NewMixer();
  for (const Case& c : kCases) {
    SoundBufferPtr b = mixer->CreateBuffer(c.bytes, c.channels, c.frequency);
    EXPECT_EQ(b != nullptr, c.made) << c.bytes << " " << c.channels << " " << c.frequency;
    if (!b) continue;
    EXPECT_EQ(b->Size(), c.bytes);
    EXPECT_EQ(b->Status(), 0u);
    EXPECT_EQ(b->Volume(), 0);
    EXPECT_EQ(b->Pan(), 0);
    // Zero-filled as created.
    std::vector<uint8_t> head(4, 0xAA);
    // Four bytes fit even the smallest buffer made here, and the 0xAA fill exposes a Read that
    // returns true without storing anything.
    ASSERT_TRUE(b->Read(0, head));
    EXPECT_EQ(head, std::vector<uint8_t>(4, 0));
  }
}

TEST(AudioBuffers, OncePlayStopsAtTheEndAndRewinds) {
  auto mixer = NewMixer();
  std::vector<int16_t> ramp(100);
  // The values 100 to 199 are all different and never 0, so each output sample tells which frame
  // it came from and can't be mistaken for silence.
  for (int i = 0; i < 100; ++i) ramp[size_t(i)] = int16_t(100 + i);
  SoundBufferPtr b = BufferOf(*mixer, ramp, 1);
  b->Play(false);
  EXPECT_EQ(b->Status(), platform::kSoundStatusPlaying);

  std::vector<int16_t> first = Mix(*mixer, 60);
  EXPECT_EQ(PlayCursor(b), 120u);
  EXPECT_TRUE(b->IsPlaying());
  // Only 40 of the 100 frames are left, so this request runs past the end: 40 frames of sound,
  // then 20 of silence.
  std::vector<int16_t> second = Mix(*mixer, 60);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(first[size_t(2 * i)], 100 + i);
  // The first half was checked on the left side and this one on the right, since a mono buffer
  // plays on both.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(second[size_t(2 * i + 1)], 160 + i);
  for (int i = 40; i < 60; ++i) EXPECT_EQ(second[size_t(2 * i)], 0) << i;
  // Stopped with its cursor back at the start, as a finished DirectSound buffer reports it.
  EXPECT_EQ(b->Status(), 0u);
  EXPECT_EQ(PlayCursor(b), 0u);
  EXPECT_EQ(Mix(*mixer, 10), std::vector<int16_t>(20, 0));

  // Played again, it starts over.
  b->Play(false);
  EXPECT_EQ(Mix(*mixer, 1)[0], 100);
}

TEST(AudioBuffers, LoopingPlayWraps) {
  auto mixer = NewMixer();
  std::vector<int16_t> frames;  // stereo: left counts up, right counts down
  for (int i = 0; i < 100; ++i) {
    frames.push_back(int16_t(i));
    frames.push_back(int16_t(-i));
  }
  SoundBufferPtr b = BufferOf(*mixer, frames, 2);
  ASSERT_TRUE(b->SetCurrentPosition(4 * 30));
  b->Play(true);
  EXPECT_EQ(b->Status(), platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
  // Starting at frame 30, 250 frames cross the end twice and stop at (30 + 250) % 100 = 80, which
  // is byte 320.
  std::vector<int16_t> out = Mix(*mixer, 250);
  for (int i = 0; i < 250; ++i) {
    ASSERT_EQ(out[size_t(2 * i)], (30 + i) % 100) << i;
    ASSERT_EQ(out[size_t(2 * i + 1)], -((30 + i) % 100)) << i;
  }
  EXPECT_EQ(PlayCursor(b), 4u * 80);
  EXPECT_TRUE(b->IsPlaying());
  // Switched to a once play while looping, it ends at the next end.
  b->Play(false);
  // Play(false) kept the cursor at frame 80, so exactly 20 frames reach the end. The buffer stops
  // and rewinds in that same call, not at the next one.
  Mix(*mixer, 20);
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(PlayCursor(b), 0u);
}

TEST(AudioBuffers, StopKeepsThePositionAndCursorsAreWholeFrames) {
  auto mixer = NewMixer();
  SoundBufferPtr b = mixer->CreateBuffer(4 * 100 + 2, 2, platform::kAudioFrequency);  // 100 frames and a half
  b->Play(false);
  Mix(*mixer, 37);
  b->Stop();
  Mix(*mixer, 10);
  // The ten frames mixed after Stop don't move the cursor from frame 37, byte 148. The write
  // cursor is reported at the same place as the play cursor.
  EXPECT_EQ(b->GetCurrentPosition().play, 4u * 37);
  EXPECT_EQ(b->GetCurrentPosition().write, 4u * 37);
  EXPECT_EQ(b->Status(), 0u);

  struct Case {
    uint32_t bytes;
    bool accepted;
    uint32_t cursor;
  };
  // A position inside a frame is rounded down to its start: 7 becomes 4 and 399 becomes 396. The
  // limit is the 400 bytes of whole frames, not the 402 of the buffer, and a refused position
  // leaves the cursor at 396.
  const Case kCases[] = {{0, true, 0}, {7, true, 4}, {396, true, 396}, {399, true, 396},
                         {400, false, 396}, {402, false, 396}, {5000, false, 396}};
  for (const Case& c : kCases) {
    EXPECT_EQ(b->SetCurrentPosition(c.bytes), c.accepted) << c.bytes;
    EXPECT_EQ(PlayCursor(b), c.cursor) << c.bytes;
  }
  // The half frame at the end is never played: a once play ends after frame 99.
  b->Play(false);
  // The cursor still stands at frame 99, so a single frame is enough to finish.
  Mix(*mixer, 1);
  EXPECT_FALSE(b->IsPlaying());
}

TEST(AudioBuffers, WritesWhilePlayingAreHeardWhereTheyLand) {
  auto mixer = NewMixer();
  SoundBufferPtr b = mixer->CreateBuffer(2 * 50, 1, platform::kAudioFrequency);
  b->Play(true);
  Mix(*mixer, 10);
  // Ahead of the cursor: heard in this lap. Behind it: heard only after the wrap.
  std::vector<int16_t> ahead = {1111, 2222};
  std::vector<int16_t> behind = {3333};
  ASSERT_TRUE(b->Write(2 * 20, AsBytes(ahead)));
  ASSERT_TRUE(b->Write(2 * 5, AsBytes(behind)));
  // A write across the end continues at the start.
  std::vector<int16_t> across = {4444, 5555, 6666};
  // Byte 96 is frame 48, so the three samples land in frames 48, 49 and 0.
  ASSERT_TRUE(b->Write(2 * 48, AsBytes(across)));
  std::vector<int16_t> out = Mix(*mixer, 50);  // frames 10..49, then 0..9
  // Maps a buffer frame to its left sample in an output that began at frame 10. Frame 20 is at
  // output frame 10; frame 0 is at (0 - 10 + 50) % 50 = 40, the added 50 keeping the remainder
  // from going negative.
  auto at = [&](int frame) { return out[size_t(2 * ((frame - 10 + 50) % 50))]; };
  EXPECT_EQ(at(19), 0);
  EXPECT_EQ(at(20), 1111);
  EXPECT_EQ(at(21), 2222);
  EXPECT_EQ(at(48), 4444);
  EXPECT_EQ(at(49), 5555);
  EXPECT_EQ(at(0), 6666);
  EXPECT_EQ(at(5), 3333);

  // A write that cannot fit, or starts past the end, changes nothing.
  std::vector<int16_t> tooLong(51, 7);
  // 51 samples take 102 bytes and the buffer has 100. The next write fits in length, but its
  // offset equals the size, which already counts as past the end.
  EXPECT_FALSE(b->Write(0, AsBytes(tooLong)));
  EXPECT_FALSE(b->Write(100, AsBytes(ahead)));
  std::vector<uint8_t> back(4);
  ASSERT_TRUE(b->Read(2 * 20, back));
  EXPECT_EQ(back, std::vector<uint8_t>(AsBytes(ahead).begin(), AsBytes(ahead).end()));
}

TEST(AudioMixing, TwoBuffersAddAtTheirVolumesAndSaturate) {
  struct Case {
    int16_t monoValue;
    int32_t monoVolume, monoPan;
    int16_t stereoLeft, stereoRight;
    int32_t stereoVolume;
    int16_t wantLeft, wantRight;
  };
  const Case kCases[] = {
      // 8000 x 0.501187 = 4009.5 on both sides, plus the stereo buffer at full volume.
      {8000, -600, 0, 4000, -4000, 0, 8009, 9},
      // 10000 x 0.1 = 1000; stereo 20000 x 0.316228 = 6324.6 and -6324.6.
      {10000, -2000, 0, 20000, -20000, -1000, 7324, -5324},
      // The mono one panned fully left.
      {10000, 0, -10000, 1000, 1000, 0, 11000, 1000},
      // Sums past the 16-bit range saturate.
      {30000, 0, 0, 30000, -30000, 0, 32767, 0},
      {-30000, 0, 0, -30000, -3000, 0, -32768, -32768},
  };
  for (const Case& c : kCases) {
    auto mixer = NewMixer();
    SoundBufferPtr mono = BufferOf(*mixer, std::vector<int16_t>(32, c.monoValue), 1);
    std::vector<int16_t> lr;
    for (int i = 0; i < 32; ++i) {
      lr.push_back(c.stereoLeft);
      lr.push_back(c.stereoRight);
    }
    SoundBufferPtr stereo = BufferOf(*mixer, lr, 2);
    ASSERT_TRUE(mono->SetVolume(c.monoVolume));
    ASSERT_TRUE(mono->SetPan(c.monoPan));
    ASSERT_TRUE(stereo->SetVolume(c.stereoVolume));
    mono->Play(true);
    stereo->Play(true);
    std::vector<int16_t> out = Mix(*mixer, 16);
    // The fraction of the sum is dropped toward zero: 4009.5 - 4000 = 9.5 gives 9, and 1000 -
    // 6324.6 gives -5324. In the last row -33000 is held at -32768.
    EXPECT_EQ(out[0], c.wantLeft) << c.monoValue << " " << c.monoVolume;
    EXPECT_EQ(out[1], c.wantRight) << c.monoValue << " " << c.monoVolume;
    EXPECT_EQ(out[30], c.wantLeft);
    EXPECT_EQ(out[31], c.wantRight);
  }
}

TEST(AudioMixing, SilentBuffersStillAdvanceAndLongRequestsSpanPasses) {
  auto mixer = NewMixer();
  // The 17 extra frames make the length no multiple of a pass, so the request below takes three
  // full passes and a shorter fourth.
  const uint32_t frames = 3 * AudioMixer::kChunkFrames + 17;
  SoundBufferPtr quiet = mixer->CreateBuffer(2 * frames, 1, platform::kAudioFrequency);
  ASSERT_TRUE(quiet->SetVolume(platform::kVolumeSilent));
  std::vector<int16_t> ones(2 * size_t(frames), 1);  // stereo, every sample 1
  SoundBufferPtr loud = BufferOf(*mixer, ones, 2);
  quiet->Play(false);
  loud->Play(false);
  std::vector<int16_t> out = Mix(*mixer, frames - 1);
  // With every source sample 1, a frame skipped between two passes would show as 0 and one mixed
  // twice as 2.
  EXPECT_EQ(out, std::vector<int16_t>(2 * size_t(frames - 1), 1));
  EXPECT_EQ(PlayCursor(quiet), 2 * (frames - 1));
  // One frame was held back so that both buffers could be seen still short of their end; this one
  // finishes them, the silent one included.
  Mix(*mixer, 1);
  EXPECT_FALSE(quiet->IsPlaying());
  EXPECT_FALSE(loud->IsPlaying());
}

TEST(AudioBuffers, ReleasedWhileAWriterStillWritesStaysAliveForIt) {
  auto mixer = NewMixer();
  SoundBufferPtr engineSide = mixer->CreateBuffer(2 * 4096, 1, platform::kAudioFrequency);
  engineSide->Play(true);
  std::atomic<bool> released{false};
  std::atomic<bool> mixing{true};
  std::thread audio([&] {
    std::vector<int16_t> out(512);
    while (mixing.load()) mixer->Mix(out);
  });
  // The worker keeps its own reference, as a decoder thread does, and writes on past the release.
  std::thread writer([buffer = engineSide, &released]() mutable {
    std::vector<int16_t> page(1024, 300);
    uint32_t offset = 0;
    int pagesAfterRelease = 0;
    while (pagesAfterRelease < 200) {
      buffer->Write(offset, AsBytes(page));
      // A page is 2048 bytes and the buffer 8192, so the offset goes round in four steps.
      offset = (offset + 2048) % buffer->Size();
      if (released.load()) ++pagesAfterRelease;
    }
    buffer.reset();  // the last owner: the buffer goes here, while the mixer may be mixing
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The reference is dropped before the flag is set, so the 200 pages counted after it are written
  // while the writer alone holds the buffer.
  engineSide.reset();
  released = true;
  writer.join();
  // Joining first makes sure the writer's reference is gone too. The mixer thread is still running
  // at this point, so the removal took place alongside its passes.
  EXPECT_EQ(mixer->BufferCount(), 0u);
  mixing = false;
  audio.join();
}

TEST(AudioMixing, BuffersListsTheLiveOnesOldestFirst) {
  auto mixer = NewMixer();
  SoundBufferPtr a = mixer->CreateBuffer(16, 1, platform::kAudioFrequency);
  SoundBufferPtr b = mixer->CreateBuffer(32, 2, platform::kAudioFrequency);
  SoundBufferPtr c = mixer->CreateBuffer(48, 1, platform::kAudioFrequency);
  // This was the only reference, so the middle buffer is destroyed and leaves the mixer's list;
  // the other two must keep their order.
  b.reset();
  std::vector<SoundBufferPtr> live = mixer->Buffers();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0], a);
  EXPECT_EQ(live[1], c);
}

}  // namespace
