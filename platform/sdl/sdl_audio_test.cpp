#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/common/audio_mixer.h"

namespace {

using platform::SoundBufferPtr;

// One second of a 440 Hz sine, stereo: 440 whole periods, so it loops without a seam.
SoundBufferPtr ToneBuffer(platform::AudioMixer& mixer, double amplitude) {
  std::vector<int16_t> tone(2 * 44'100);
  for (size_t i = 0; i < 44'100; ++i) {
    auto s = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44'100.0)));
    tone[2 * i] = s;
    tone[2 * i + 1] = s;
  }
  SoundBufferPtr b = mixer.CreateBuffer(uint32_t(tone.size() * 2), 2, platform::kAudioFrequency);
  EXPECT_TRUE(b && b->Write(0, {reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2}));
  return b;
}

std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
  return samples;
}

double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
  return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// Polls until `done` holds; false after ten seconds.
template <typename Done>
bool WaitUntil(Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(SdlAudio, DiskDriverRecordsSilenceThenTheToneAtItsVolume) {
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("pim-sdl-audio-" + std::to_string(::getpid()) + ".raw");
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(platform::StartSdlAudio());
  std::shared_ptr<platform::AudioMixer> mixer = platform::SdlAudioMixer();
  ASSERT_NE(mixer, nullptr);
  SoundBufferPtr tone = ToneBuffer(*mixer, 20'000);
  ASSERT_TRUE(tone->SetVolume(-1500));  // x 0.177828
  // A silent looping buffer tells how far the device has got, so a loaded machine cannot shorten
  // the silence or the tone.
  SoundBufferPtr clock = mixer->CreateBuffer(4 * 44'100, 2, platform::kAudioFrequency);
  ASSERT_TRUE(clock->SetVolume(platform::kVolumeSilent));
  clock->Play(true);
  ASSERT_TRUE(WaitUntil([&] { return clock->GetCurrentPosition().play >= 4 * 4410; }));  // 100 ms
  tone->Play(true);
  ASSERT_TRUE(WaitUntil([&] { return tone->GetCurrentPosition().play >= 4 * 22'050; }));  // 500 ms
  platform::StopSdlAudio();
  EXPECT_EQ(platform::SdlAudioMixer(), nullptr);

  std::vector<int16_t> samples = ReadSamples(file);
  std::filesystem::remove(file);
  // The file holds the device's stereo stream: silence until Play, then the tone.
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  ASSERT_GE(first, 2u * 4410) << "expected 100 ms of silence before the tone";
  ASSERT_GE(samples.size() - first, 2u * 22'050) << "expected 500 ms of tone";
  // Left and right are the same centred tone.
  for (size_t i = first & ~size_t(1); i + 1 < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]) << i;
  // A sine of amplitude A has RMS A / sqrt(2); measured over whole periods (100.2 frames each).
  size_t periods = (samples.size() - first) / 2 * 440 / 44'100;
  size_t end = first + 2 * size_t(std::llround(double(periods) * 44'100.0 / 440.0));
  double want = 20'000 * 0.1778279 / std::sqrt(2.0);
  EXPECT_NEAR(Rms(samples, first, end), want, want * 0.01);
  EXPECT_LT(Rms(samples, 0, first), 1.0);
}

TEST(SdlAudio, DummyDriverMovesCursorsInRealTime) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(platform::StartSdlAudio());
  EXPECT_TRUE(platform::StartSdlAudio());  // already open
  std::shared_ptr<platform::AudioMixer> mixer = platform::SdlAudioMixer();
  ASSERT_NE(mixer, nullptr);
  SoundBufferPtr once = mixer->CreateBuffer(8'820, 1, platform::kAudioFrequency);  // 50 ms
  once->Play(false);
  // The device takes frames on its own thread, so the 50 ms buffer ends by itself.
  EXPECT_TRUE(WaitUntil([&] { return !once->IsPlaying(); }));
  EXPECT_EQ(once->GetCurrentPosition().play, 0u);
  platform::StopSdlAudio();
  platform::StopSdlAudio();  // closing twice is harmless
}

// A machine without a sound device: the named driver fails, and the null output still plays a
// buffer to its end; the next start asks for the named driver again.
TEST(SdlAudio, TheNullOutputPlaysWhenNoDeviceOpens) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_FALSE(platform::StartSdlAudio());
  ASSERT_TRUE(platform::StartSdlNullAudio());
  std::shared_ptr<platform::AudioMixer> mixer = platform::SdlAudioMixer();
  ASSERT_NE(mixer, nullptr);
  SoundBufferPtr once = mixer->CreateBuffer(8'820, 1, platform::kAudioFrequency);  // 50 ms
  once->Play(false);
  EXPECT_TRUE(WaitUntil([&] { return !once->IsPlaying(); }));
  platform::StopSdlAudio();
  EXPECT_FALSE(platform::StartSdlAudio());
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
