// The sound channels on the real backend: SDL with its dummy video driver and its disk audio driver,
// which writes the mixed output to a file as a sound card would play it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/media/audio.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "platform/sdl_backend.h"

namespace {

using sound_fixtures::ReferenceDecode;
using sound_fixtures::SoundTest;
using sound_fixtures::ToneSound;
namespace fs = std::filesystem;

// Polls until `done` holds; false after ten seconds of real time.
template <typename Done>
bool WaitUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class AudioOnSdlTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    output_ = folder_ / "mixed.raw";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    ASSERT_TRUE(platform::InstallSdlBackend());
  }
  void TearDown() override {
    ReleaseAudio();
    platform::InstallHeadless();
    SoundTest::TearDown();
  }
  std::vector<int16_t> Output() {
    const std::vector<uint8_t> bytes = ReadBytes("mixed.raw");
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
  }
  fs::path output_;
};

// The output is silent until the music starts, then carries the music at the level the settings give:
// level 14 is -900 hundredths of a decibel, 10^(-0.45) of the decoded track.
TEST_F(AudioOnSdlTest, MusicIsHeardAtItsSettingsLevel) {
  WritePack("data05.odn", {ToneSound(44'100, 441.0, 2, 0.8)});
  gSoundLevel[1] = 14;
  ASSERT_TRUE(InitAudio(gMainWindow));
  // A silent looping buffer tells how far the device has got, whatever the machine's load.
  platform::SoundBufferPtr clock = platform::CreateSoundBuffer(4 * 44'100, 2);
  ASSERT_TRUE(clock && clock->SetVolume(platform::kVolumeSilent));
  clock->Play(true);
  ASSERT_TRUE(WaitUntil([&] { return clock->GetCurrentPosition().play >= 4 * 4410; }));  // 100 ms
  ASSERT_TRUE(PlaySoundByKind(SoundKindBgm, 0));
  const platform::SoundBufferPtr music = gBgmBuffer;
  ASSERT_TRUE(music);
  EXPECT_EQ(music->Volume(), -900);
  // 1.5 s: the one-second track loops once.
  uint32_t played = 0, last = 0;
  ASSERT_TRUE(WaitUntil([&] {
    const uint32_t at = music->GetCurrentPosition().play;
    if (at < last) played += music->Size();
    last = at;
    return played + at >= 4 * 66'150;
  }));
  ReleaseAudio();

  const std::vector<int16_t> mixed = Output();
  size_t first = 0;
  while (first < mixed.size() && mixed[first] == 0) ++first;
  ASSERT_GE(first, 2u * 4410) << "expected 100 ms of silence before the music";
  ASSERT_GE(mixed.size() - first, 2u * 66'150) << "expected 1.5 s of music";
  // The device plays the buffer from its first frame on: frame k of the output is frame k of the track,
  // looped, at the music's gain. Compared as energy over the 1.5 s.
  const std::vector<int16_t> track = ReferenceDecode(streams_["data05.odn"][0]);
  std::vector<int16_t> want(2 * 66'150);
  for (size_t i = 0; i < want.size(); ++i) want[i] = track[i % track.size()];
  const std::vector<int16_t> heard(mixed.begin() + ptrdiff_t(first), mixed.begin() + ptrdiff_t(first + want.size()));
  const double gain = std::pow(10.0, -900 / 2000.0);
  EXPECT_NEAR(platform::SampleRms(heard), platform::SampleRms(want) * gain, platform::SampleRms(want) * gain * 0.01);
  EXPECT_LT(platform::SampleRms(std::span(mixed).first(first)), 1.0);
}

}  // namespace
