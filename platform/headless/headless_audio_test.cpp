#include "platform/headless_audio.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/headless.h"

namespace {

using platform::SoundBufferPtr;

uint32_t PlayFrame(const SoundBufferPtr& b) { return b->GetCurrentPosition().play / uint32_t(2 * b->Channels()); }

TEST(HeadlessAudio, DeviceOpensUnlessTheTestTakesItAway) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  EXPECT_FALSE(platform::AudioDeviceOpen());
  EXPECT_EQ(platform::CreateSoundBuffer(1000, 1), nullptr);  // no device, no buffer

  platform::SetHeadlessAudioAvailable(false);
  EXPECT_FALSE(platform::OpenAudioDevice());
  EXPECT_FALSE(platform::AudioDeviceOpen());

  platform::SetHeadlessAudioAvailable(true);
  ASSERT_TRUE(platform::OpenAudioDevice());
  EXPECT_TRUE(platform::OpenAudioDevice());  // already open
  SoundBufferPtr b = platform::CreateSoundBuffer(1000, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform::HeadlessAudioBuffers(), std::vector<SoundBufferPtr>{b});

  // Closed, the device moves nothing on; a buffer that outlives it keeps its state.
  b->Play(true);
  platform::CloseAudioDevice();
  h.Advance(100);
  EXPECT_EQ(b->GetCurrentPosition().play, 0u);
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_EQ(platform::CreateSoundBuffer(1000, 2), nullptr);
  EXPECT_EQ(h.trace(), (std::vector<std::string>{"OpenAudioDevice", "CloseAudioDevice"}));

  // A new backend starts over with a closed device.
  platform::SetHeadlessAudioAvailable(false);
  platform::InstallHeadless();
  EXPECT_FALSE(platform::AudioDeviceOpen());
  EXPECT_TRUE(platform::OpenAudioDevice());
}

TEST(HeadlessAudio, CursorsFollowTheVirtualClock) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  h.Advance(1234);  // the device clock starts when it opens, not at the counter's start
  ASSERT_TRUE(platform::OpenAudioDevice());
  SoundBufferPtr music = platform::CreateSoundBuffer(10 * 176'400, 2);  // ten seconds of stereo
  music->Play(true);

  // Each step moves the virtual clock, by Sleep (the engine) or Advance (the test); the cursor is
  // floor(total ms x 44.1) frames.
  struct Step {
    bool sleep;
    uint32_t ms;
    uint32_t wantFrame;
  };
  const Step kSteps[] = {
      {true, 1, 44},         {true, 1, 88},     {true, 1, 132},    {false, 7, 441},
      {true, 16, 1146},      {true, 17, 1896},  {false, 957, 44100}, {true, 0, 44100},
      {true, 9000, 0},  // ten seconds: the looping buffer is back at its start
      {true, 10, 441},       {false, 5, 661},
  };
  for (const Step& s : kSteps) {
    if (s.sleep)
      platform::Sleep(s.ms);
    else
      h.Advance(s.ms);
    EXPECT_EQ(PlayFrame(music), s.wantFrame) << s.ms;
  }
  EXPECT_EQ(platform::HeadlessAudioFramesMixed(), 441'661u);
  // Sleeping on another thread does not move the clock, and so no cursor.
  std::thread([] { platform::Sleep(50); }).join();
  EXPECT_EQ(PlayFrame(music), 661u);
}

TEST(HeadlessAudio, OncePlayEndsOnTimeAndLoopsWrap) {
  platform::InstallHeadless();
  ASSERT_TRUE(platform::OpenAudioDevice());
  SoundBufferPtr voice = platform::CreateSoundBuffer(88'200, 1);  // one second of mono
  SoundBufferPtr ambience = platform::CreateSoundBuffer(88'200, 1);
  voice->Play(false);
  ambience->Play(true);
  platform::Sleep(990);
  EXPECT_TRUE(voice->IsPlaying());
  EXPECT_EQ(PlayFrame(voice), 43'659u);
  platform::Sleep(10);
  EXPECT_FALSE(voice->IsPlaying());
  EXPECT_EQ(PlayFrame(voice), 0u);
  EXPECT_EQ(ambience->Status(), platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
  platform::Sleep(500);
  EXPECT_EQ(PlayFrame(ambience), 22'050u);
  EXPECT_EQ(PlayFrame(voice), 0u);
}

TEST(HeadlessAudio, KeptOutputCarriesTheMixAtItsLevel) {
  platform::InstallHeadless();
  ASSERT_TRUE(platform::OpenAudioDevice());
  platform::KeepHeadlessAudioOutput(44'100);
  platform::Sleep(100);  // silence before the music starts
  // A square wave of +-16000 at -1500 (the music level 10): RMS 16000 x 10^(-0.75).
  std::vector<int16_t> square(2 * 441);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 2) % 100 < 50 ? 16000 : -16000;
  SoundBufferPtr music = platform::CreateSoundBuffer(uint32_t(square.size() * 2), 2);
  ASSERT_TRUE(music->Write(0, {reinterpret_cast<const uint8_t*>(square.data()), square.size() * 2}));
  ASSERT_TRUE(music->SetVolume(-1500));
  music->Play(true);
  platform::Sleep(400);

  std::vector<int16_t> out = platform::HeadlessAudioOutput();
  ASSERT_EQ(out.size(), 2u * 22'050);
  std::span<const int16_t> before(out.data(), 2 * 4410), after(out.data() + 2 * 4410, out.size() - 2 * 4410);
  EXPECT_EQ(platform::SampleRms(before), 0.0);
  EXPECT_NEAR(platform::SampleRms(after, 0, 2), 16000 * 0.1778279, 1.0);
  EXPECT_NEAR(platform::SampleRms(after, 1, 2), 16000 * 0.1778279, 1.0);

  // Only the most recent frames are kept.
  platform::Sleep(2000);
  EXPECT_EQ(platform::HeadlessAudioOutput().size(), 2u * 44'100);
  platform::ClearHeadlessAudioOutput();
  EXPECT_TRUE(platform::HeadlessAudioOutput().empty());
}

// A sound written on a thread of its own, as a decoder writes it, is in the mix when the mix waits for the
// writer, however late the thread comes to run; a new backend mixes at once again.
TEST(HeadlessAudio, TheMixWaitsForTheWritersItIsToldOf) {
  for (const bool waits : {true, false}) {
    platform::InstallHeadless();
    ASSERT_TRUE(platform::OpenAudioDevice());
    platform::KeepHeadlessAudioOutput(4410);
    std::vector<int16_t> tone(2 * 4410, 12000);
    SoundBufferPtr music = platform::CreateSoundBuffer(uint32_t(tone.size() * 2), 2);
    std::promise<void> go;
    std::thread writer([&, started = go.get_future()]() mutable {
      started.wait();
      music->Write(0, {reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2});
    });
    auto release = [&] {
      if (!writer.joinable()) return;
      go.set_value();
      writer.join();
    };
    if (waits) platform::SetHeadlessAudioBeforeMix(release);
    music->Play(true);
    platform::Sleep(100);
    EXPECT_EQ(platform::SampleRms(platform::HeadlessAudioOutput()) > 10'000, waits) << waits;
    release();
  }
}

}  // namespace
