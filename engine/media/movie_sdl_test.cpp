// Movies on the real backend: the sample game's movie decoded by FFmpeg into the movie texture, its
// sound mixed into SDL's disk audio driver, which writes the output to a file as a sound card would
// play it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "engine/media/audio.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/media/texture_movie.h"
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

}  // namespace
