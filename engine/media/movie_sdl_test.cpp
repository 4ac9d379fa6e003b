// Movies on the real backend: the sample game's movie decoded by FFmpeg into the movie texture, its
// sound mixed into SDL's disk audio driver, which writes the output to a file as a sound card would
// play it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/media/audio.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/media/texture_movie.h"
#include "platform/common/audio_mixer.h"
#include "platform/sdl/ffmpeg_movie.h"
#include "platform/sdl_backend.h"

namespace {

using sound_fixtures::SoundTest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class MovieOnSdlTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const fs::path movie = fs::path(PIM_SAMPLE_GAME_DIR) / "snd" / "morning.mpg";
    if (!fs::exists(movie)) GTEST_SKIP() << "the sample game has no movie (ffmpeg missing at build time)";
    fs::copy_file(movie, folder_ / "snd" / "morning.mpg");
    output_ = folder_ / "mixed.raw";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    ASSERT_TRUE(platform::InstallSdlBackend());
    ASSERT_TRUE(InitAudio(gMainWindow));
    CreateMovieTexture(512, 256);
  }
  void TearDown() override {
    ResetTextureMovieState();
    ReleaseAudio();
    platform::InstallHeadless();
    SoundTest::TearDown();
  }
  static uint32_t TexturePixel(int x, int y) {
    std::lock_guard lock(gMovieTexture.mutex);
    uint32_t p;
    std::memcpy(&p, gMovieTexture.pixels.data() + (size_t(y) * size_t(gMovieTexture.width) + size_t(x)) * 4, 4);
    return p;
  }
  fs::path output_;
};

// Frames arrive at their pace and change, the sound reaches the output, the end is reported once.
TEST_F(MovieOnSdlTest, TheSampleMoviePlaysToItsEnd) {
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\morning.mpg", 512, 256));
  const Clock::time_point start = Clock::now();
  RunTextureMovie();
  SetTextureMovieVolume(20);
  std::set<uint32_t> skies;
  bool ended = false;
  while (!ended && Clock::now() - start < std::chrono::seconds(10)) {
    skies.insert(TexturePixel(160, 10));  // the sky brightens through the movie
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = IsTextureMovieFinished();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(IsTextureMovieFinished());
  EXPECT_GE(seconds, 2.7);  // three seconds of movie, shown at its own pace
  EXPECT_GE(skies.size(), 10u);
  EXPECT_EQ(TexturePixel(160, 10) >> 24, 0xFFu);  // opaque
  EXPECT_EQ(TexturePixel(400, 10), 0u);            // right of the 320-wide picture: untouched
  StopTextureMovie();
  ReleaseAudio();
  const std::vector<uint8_t> bytes = ReadBytes("mixed.raw");
  double sum = 0;
  size_t loud = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int16_t s = int16_t(bytes[i] | bytes[i + 1] << 8);
    sum += double(s) * s;
    loud += std::abs(s) > 2000;
  }
  const double rms = bytes.size() >= 2 ? std::sqrt(sum / double(bytes.size() / 2)) : 0;
  EXPECT_GT(rms, 1000.0);
  EXPECT_GT(loud, 44'100u);  // more than half a second of stereo tone
}

// A file cut in half plays what it holds and ends; bytes that are no movie are refused and reported.
TEST_F(MovieOnSdlTest, DamagedFilesEndOrAreRefused) {
  std::vector<uint8_t> movie = ReadBytes("snd/morning.mpg");
  movie.resize(movie.size() / 2);
  WriteBytes("snd/half.mpg", movie);
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\half.mpg", 512, 256));
  const Clock::time_point start = Clock::now();
  RunTextureMovie();
  bool ended = false;
  while (!ended && Clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = IsTextureMovieFinished();
  }
  EXPECT_TRUE(ended);
  EXPECT_NE(TexturePixel(160, 10), 0u);

  std::vector<uint8_t> noise(20'000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
  WriteBytes("snd/noise.mpg", noise);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BuildTextureMovieGraph("snd\\noise.mpg", 512, 256));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("movie: noise.mpg"), std::string::npos);
  RunTextureMovie();
  EXPECT_TRUE(IsTextureMovieFinished());
}

// The sample movie with 3,000 random bytes written over it, each copy played by the decoder with a
// mixer that the test pulls as a sound device would: every one shows what it can and reports its end.
// (A damaged sound header can change the channel count from one frame to the next, and a damaged
// timestamp can put a frame far ahead of the others.) Unpaced for many copies, paced at twice the
// sound's speed for a few.
TEST_F(MovieOnSdlTest, MoviesWithBytesWrittenOverThemEnd) {
  const std::vector<uint8_t> clean = ReadBytes("snd/morning.mpg");
  ASSERT_GT(clean.size(), 20'000u);
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    const bool paced = seed > 12;
    SCOPED_TRACE(testing::Message() << "seed " << seed << (paced ? ", paced" : ""));
    std::mt19937 random(seed);
    std::vector<uint8_t> damaged = clean;
    for (int i = 0; i < 3'000; ++i) damaged[random() % damaged.size()] = uint8_t(random());
    WriteBytes("snd/damaged.mpg", damaged);
    auto mixer = std::make_shared<platform::AudioMixer>();
    platform::MovieSettings settings;
    settings.width = 512;
    settings.height = 256;
    settings.sink = [](const platform::Picture&) {};
    testing::internal::CaptureStderr();
    std::unique_ptr<platform::Movie> movie =
        platform::OpenFfmpegMovie(folder_ / "snd" / "damaged.mpg", settings, mixer, paced);
    if (movie) {
      movie->Run();
      // Paced: 20 ms of sound every 10 ms, for at most six times the movie's length of sound.
      // Unpaced: as fast as the decoder goes, with a pause now and then.
      std::vector<int16_t> chunk(size_t(platform::kAudioFrequency / 50) * 2);
      const int pulls = paced ? 800 : 100'000;
      bool ended = false;
      for (int pull = 0; pull < pulls && !ended; ++pull) {
        mixer->Mix(chunk);
        ended = movie->TakeEnd();
        if (paced || pull % 16 == 15) std::this_thread::sleep_for(std::chrono::milliseconds(paced ? 10 : 1));
      }
      EXPECT_TRUE(ended);
    }
    testing::internal::GetCapturedStderr();
  }
}

// The picture keeps to the sound that has been played, not to the wall clock: with the sound taken
// at twice its speed, and held up for a second part way, the frames shown stay with the sound heard
// over a movie of the sample's twice over. On the wall clock the picture would fall a second and more
// behind; the bounds leave room for a busy machine's scheduling, which delays this loop and the
// movie's thread alike.
TEST_F(MovieOnSdlTest, ThePictureKeepsToTheSoundPlayed) {
  const std::vector<uint8_t> once = ReadBytes("snd/morning.mpg");
  std::vector<uint8_t> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());  // a program stream runs on across the join
  WriteBytes("snd/twice.mpg", twice);
  auto mixer = std::make_shared<platform::AudioMixer>();
  std::atomic<int> shown{0};
  platform::MovieSettings settings;
  settings.width = 512;
  settings.height = 256;
  settings.sink = [&](const platform::Picture&) { ++shown; };
  std::unique_ptr<platform::Movie> movie = platform::OpenFfmpegMovie(folder_ / "snd" / "twice.mpg", settings, mixer);
  ASSERT_NE(movie, nullptr);
  movie->Run();
  constexpr int kFrameMs = 40;                                // the sample movie's 25 frames a second
  constexpr uint32_t kStepFrames = platform::kAudioFrequency / 50;  // 20 ms of sound every 10 ms
  std::vector<int16_t> chunk(size_t(kStepFrames) * 2);
  uint64_t heard = 0;
  std::vector<int64_t> offsets;
  bool held = false, ended = false;
  const Clock::time_point start = Clock::now();
  while (!ended && Clock::now() - start < std::chrono::seconds(20)) {
    const int64_t heardMs = int64_t(heard * 1000 / platform::kAudioFrequency);
    if (!held && heardMs >= 2'000) {
      held = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    mixer->Mix(chunk);
    heard += kStepFrames;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The frame on show is the last one whose time has come: its time against the sound's.
    if (heardMs >= 500 && heardMs <= 5'000) offsets.push_back(int64_t(shown - 1) * kFrameMs - heardMs);
    ended = movie->TakeEnd();
  }
  ASSERT_GT(offsets.size(), 100u);
  // Between two of the mixer's steps the picture may run on by a tenth of a second, a frame lasts
  // 40 ms, and a loaded machine may hold either thread for a few hundred more.
  constexpr int64_t kTolerance = 450;
  size_t near = 0;
  int64_t worst = 0;
  for (int64_t o : offsets) {
    near += std::abs(o) <= kTolerance;
    worst = std::max(worst, std::abs(o));
  }
  EXPECT_GE(near * 10, offsets.size() * 8) << "worst offset " << worst << " ms";
  EXPECT_LE(std::abs(offsets.back()), kTolerance) << "the picture did not come back to the sound";
}

}  // namespace
