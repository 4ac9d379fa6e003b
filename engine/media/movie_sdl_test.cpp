// Movies on the real backend: the sample game's movie decoded by FFmpeg into the movie texture, its
// sound mixed into SDL's disk audio driver, which writes the output to a file as a sound card would
// play it; and the decoder on a clock and a sound card that the test moves on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/audio.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/media/texture_movie.h"
#include "platform/common/audio_mixer.h"
#include "platform/sdl/ffmpeg_movie.h"
#include "platform/sdl_backend.h"
#include "tools/odnkit/file_io.h"

namespace {

using sound_fixtures::SoundTest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A movie's clock and its sound card, moved on only by the test. A step mixes its share of sound
// into the kept output (none while the card holds), moves the time on, and then waits until the
// movie's thread sleeps for a later time: whatever the machine's speed, the movie has done at each
// moment what it can do by then.
class StepClock final : public platform::MovieClock {
 public:
  explicit StepClock(std::shared_ptr<platform::AudioMixer> mixer) : mixer_(std::move(mixer)) {}

  int64_t NowMs() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void SleepUntil(int64_t untilMs, const std::function<bool()>& woken) override {
    std::unique_lock lock(mutex_);
    Sleeper me{untilMs, &woken};
    asleep_.push_back(&me);
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= untilMs || woken(); });
    asleep_.erase(std::find(asleep_.begin(), asleep_.end(), &me));
  }
  void Wake() override {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
  void Join() override {
    std::lock_guard lock(mutex_);
    ++members_;
  }
  void Leave() override {
    {
      std::lock_guard lock(mutex_);
      --members_;
    }
    changed_.notify_all();
  }

  // Waits until every movie thread sleeps for a later time, or has ended.
  void Settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      const auto idle = std::count_if(asleep_.begin(), asleep_.end(),
                                      [&](const Sleeper* s) { return s->untilMs > now_ && !(*s->woken)(); });
      return idle == members_;
    });
  }
  // Mixes `soundMs` of sound, moves the time on by `ms` and settles.
  void Step(int64_t ms, int64_t soundMs) {
    const uint64_t due = uint64_t(soundHeardMs_ + soundMs) * platform::kAudioFrequency / 1000;
    std::vector<int16_t> chunk(size_t(due - framesMixed_) * 2);
    mixer_->Mix(chunk);
    output_.insert(output_.end(), chunk.begin(), chunk.end());
    framesMixed_ = due;
    soundHeardMs_ += soundMs;
    {
      std::lock_guard lock(mutex_);
      now_ += ms;
    }
    changed_.notify_all();
    Settle();
  }
  // Read by the movie's thread too, while the test waits for it.
  int64_t SoundHeardMs() const { return soundHeardMs_; }
  const std::vector<int16_t>& Output() const { return output_; }

 private:
  struct Sleeper {
    int64_t untilMs;
    const std::function<bool()>* woken;
  };
  const std::shared_ptr<platform::AudioMixer> mixer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t now_ = 0;
  long members_ = 0;
  std::vector<Sleeper*> asleep_;
  std::atomic<int64_t> soundHeardMs_{0};
  // The test's own thread only.
  uint64_t framesMixed_ = 0;
  std::vector<int16_t> output_;
};

// Runs the movie once its thread has done what it can before the run.
void RunOn(StepClock& clock, platform::Movie& movie) {
  clock.Settle();
  movie.Run();
  clock.Settle();
}

// Runs the movie and moves the clock on 10 ms a step, with `soundMs` of sound taken each step, until
// the movie reports its end or the clock reaches `limitMs`; true when it ended.
bool PlayToItsEnd(StepClock& clock, platform::Movie& movie, int64_t soundMs, int64_t limitMs) {
  RunOn(clock, movie);
  while (clock.NowMs() < limitMs) {
    clock.Step(10, soundMs);
    if (movie.TakeEnd()) return true;
  }
  return false;
}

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

// The number a frame of the photographs movie holds in its top band: ten boxes, white for 1.
int PhotoFrameNumber(const platform::Picture& frame) {
  int number = 0;
  for (int bit = 0; bit < 10; ++bit) {
    const uint8_t* box = frame.pixels + size_t(20) * size_t(frame.pitch) + size_t(bit * 80 + 40) * 4;
    if (box[1] > 128) number |= 1 << bit;
  }
  return number;
}

// How a block of the output matches the same block of the reference: the likeness of their shapes
// (1 is the same sound at any level) and the output's level against the reference's, in decibels.
struct BlockMatch {
  double likeness = 0;
  double levelDb = -100;
};
BlockMatch MatchBlock(std::span<const int16_t> out, std::span<const int16_t> ref) {
  double both = 0, outs = 0, refs = 0;
  for (size_t i = 0; i < std::min(out.size(), ref.size()); ++i) {
    both += double(out[i]) * ref[i];
    outs += double(out[i]) * out[i];
    refs += double(ref[i]) * ref[i];
  }
  BlockMatch m;
  if (outs > 0 && refs > 0) {
    m.likeness = both / std::sqrt(outs * refs);
    m.levelDb = 10 * std::log10(outs / refs);
  }
  return m;
}

// Frames arrive at their pace and change, the sound reaches the output, the end is reported once.
TEST_F(MovieOnSdlTest, TheSampleMoviePlaysToItsEnd) {
  ASSERT_TRUE(BuildTextureMovieGraph("snd\\morning.mpg", 512, 256));
  SetTextureMovieVolume(20);
  const Clock::time_point start = Clock::now();
  RunTextureMovie();
  std::set<uint32_t> skies;
  bool ended = false;
  // Bounded for a machine many times slower than any that plays it.
  while (!ended && Clock::now() - start < std::chrono::seconds(60)) {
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
  while (!ended && Clock::now() - start < std::chrono::seconds(60)) {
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

// The sample movie and the photographs, each with 3,000 random bytes written over it, played on the
// test's clock with the sound taken at its own pace: every copy shows what it can and reports its end
// within a second and a half of the movie's length. (A damaged sound header can change the channel
// count from one frame to the next, and a damaged timestamp can put a frame far ahead of the others.)
// Copies 8, 19, 24 and 26 of the photographs froze for 10 to 35 s while a full picture queue held up
// the reader; copy 111 held the picture for nine seconds more with nothing new to show or play.
TEST_F(MovieOnSdlTest, MoviesWithBytesWrittenOverThemEnd) {
  struct Case {
    fs::path file;
    int width, height;  // the texture
    int64_t lengthMs;
    std::vector<uint32_t> seeds;
  };
  const Case kCases[] = {
      {folder_ / "snd" / "morning.mpg", 512, 256, 3'000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {fs::path(PIM_MOVIE_FIXTURES_DIR) / "photos.mpg", 800, 600, 4'000, {1, 2, 8, 19, 24, 26, 111}}};
  for (const Case& c : kCases) {
    const std::vector<uint8_t> clean = odnkit::ReadFileBytes(c.file).value_or(std::vector<uint8_t>{});
    ASSERT_GT(clean.size(), 20'000u) << c.file;
    for (uint32_t seed : c.seeds) {
      SCOPED_TRACE(testing::Message() << c.file.filename() << ", seed " << seed);
      std::mt19937 random(seed);
      std::vector<uint8_t> damaged = clean;
      for (int i = 0; i < 3'000; ++i) damaged[random() % damaged.size()] = uint8_t(random());
      WriteBytes("snd/damaged.mpg", damaged);
      auto mixer = std::make_shared<platform::AudioMixer>();
      auto clock = std::make_shared<StepClock>(mixer);
      platform::MovieSettings settings;
      settings.width = c.width;
      settings.height = c.height;
      settings.sink = [](const platform::Picture&) {};
      testing::internal::CaptureStderr();
      std::unique_ptr<platform::Movie> movie =
          platform::OpenFfmpegMovie(folder_ / "snd" / "damaged.mpg", settings, mixer, true, clock);
      if (movie) {
        EXPECT_TRUE(PlayToItsEnd(*clock, *movie, 10, c.lengthMs + 1'500)) << "the movie ended late";
      }
      movie.reset();
      testing::internal::GetCapturedStderr();
    }
  }
}

// A sound card that never takes the movie's sound: the picture goes on by the clock once the sound
// has stood still for a second, every frame is shown, and the movie ends soon after its length
// instead of waiting for sound that is never played out.
TEST_F(MovieOnSdlTest, AMovieWhoseSoundIsNeverTakenEnds) {
  auto mixer = std::make_shared<platform::AudioMixer>();
  auto clock = std::make_shared<StepClock>(mixer);
  std::vector<int> shown;
  platform::MovieSettings settings;
  settings.width = 800;
  settings.height = 600;
  settings.sink = [&](const platform::Picture& frame) { shown.push_back(PhotoFrameNumber(frame)); };
  std::unique_ptr<platform::Movie> movie = platform::OpenFfmpegMovie(
      fs::path(PIM_MOVIE_FIXTURES_DIR) / "photos.mpg", settings, mixer, true, clock);
  ASSERT_NE(movie, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PlayToItsEnd(*clock, *movie, 0, 4'000 + 1'500)) << "the four-second movie ended late";
  testing::internal::GetCapturedStderr();
  movie.reset();
  ASSERT_EQ(shown.size(), 100u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], int(i));
}

// The picture keeps to the sound that has been played, not to the clock: with the sound taken at
// twice its speed, and held up for most of a second part way, each frame shown stays with the sound
// heard, over a movie of the sample's twice over. On the clock alone the picture would fall a second
// and more behind.
TEST_F(MovieOnSdlTest, ThePictureKeepsToTheSoundPlayed) {
  const std::vector<uint8_t> once = ReadBytes("snd/morning.mpg");
  std::vector<uint8_t> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());  // a program stream runs on across the join
  WriteBytes("snd/twice.mpg", twice);
  auto mixer = std::make_shared<platform::AudioMixer>();
  auto clock = std::make_shared<StepClock>(mixer);
  std::atomic<int> shown{0};
  platform::MovieSettings settings;
  settings.width = 512;
  settings.height = 256;
  settings.sink = [&](const platform::Picture&) { ++shown; };
  std::unique_ptr<platform::Movie> movie =
      platform::OpenFfmpegMovie(folder_ / "snd" / "twice.mpg", settings, mixer, true, clock);
  ASSERT_NE(movie, nullptr);
  RunOn(*clock, *movie);
  constexpr int kFrameMs = 40;  // the sample movie's 25 frames a second
  std::vector<int64_t> offsets;
  bool held = false, ended = false;
  while (!ended && clock->NowMs() < 20'000) {
    if (!held && clock->SoundHeardMs() >= 2'000) {
      held = true;
      for (int i = 0; i < 80; ++i) clock->Step(10, 0);
    }
    clock->Step(10, 20);
    // The frame on show is the last one whose time has come: its time against the sound's.
    const int64_t heardMs = clock->SoundHeardMs();
    if (heardMs >= 500 && heardMs <= 5'000) offsets.push_back(int64_t(shown - 1) * kFrameMs - heardMs);
    ended = movie->TakeEnd();
  }
  ASSERT_GT(offsets.size(), 100u);
  // A frame lasts 40 ms, and between two of the mixer's steps the picture may run on by a tenth of a
  // second.
  constexpr int64_t kTolerance = 150;
  int64_t worst = 0;
  for (int64_t o : offsets) worst = std::max(worst, std::abs(o));
  EXPECT_LE(worst, kTolerance);
  EXPECT_TRUE(ended);
}

// Photographs at 800 x 600 with their sound at 48,000 Hz stored most of a second behind the picture,
// as common encoders lay out a game's movie: on the test's clock, every 50 ms of sound comes out in its
// place at the movie's level from the first sample, compared with ffmpeg's own decode of the track,
// and every frame is shown, in order, within a frame's time of the sound that belongs to it.
TEST_F(MovieOnSdlTest, PhotographsPlayWithTheirWholeSoundAtTheirPace) {
  const fs::path fixtures = PIM_MOVIE_FIXTURES_DIR;
  const std::vector<uint8_t> refBytes = odnkit::ReadFileBytes(fixtures / "photos_sound.raw").value_or(std::vector<uint8_t>{});
  ASSERT_GT(refBytes.size(), size_t(platform::kAudioFrequency) * 4 * 3);
  std::vector<int16_t> reference(refBytes.size() / 2);
  std::memcpy(reference.data(), refBytes.data(), reference.size() * 2);

  auto mixer = std::make_shared<platform::AudioMixer>();
  auto clock = std::make_shared<StepClock>(mixer);
  struct Shown {
    int number;
    int64_t heardMs;
  };
  std::vector<Shown> shown;  // the movie's thread writes it while the test waits
  platform::MovieSettings settings;
  settings.width = 800;
  settings.height = 600;
  settings.sink = [&](const platform::Picture& frame) {
    if (frame.width == 800 && frame.height == 600) shown.push_back({PhotoFrameNumber(frame), clock->SoundHeardMs()});
  };
  std::unique_ptr<platform::Movie> movie =
      platform::OpenFfmpegMovie(fixtures / "photos.mpg", settings, mixer, true, clock);
  ASSERT_NE(movie, nullptr);
  constexpr int32_t kVolume = -1500;  // music level 10
  movie->SetVolume(kVolume);
  EXPECT_TRUE(PlayToItsEnd(*clock, *movie, 10, 5'000)) << "the four-second movie ended late";
  movie.reset();

  constexpr size_t kBlock = platform::kAudioFrequency / 20 * 2;  // 50 ms of stereo samples
  const std::vector<int16_t>& out = clock->Output();
  const size_t blocks = reference.size() / kBlock;
  size_t inPlace = 0;
  std::string misplaced;
  for (size_t b = 0; b < blocks; ++b) {
    const BlockMatch m = b * kBlock + kBlock <= out.size()
                             ? MatchBlock({out.data() + b * kBlock, kBlock}, {reference.data() + b * kBlock, kBlock})
                             : BlockMatch{};
    if (m.likeness >= 0.99 && std::abs(m.levelDb - kVolume / 100.0) <= 0.5)
      ++inPlace;
    else
      misplaced += testing::PrintToString(b * 50) + " ms (" + testing::PrintToString(m.likeness) + ", " +
                   testing::PrintToString(m.levelDb) + " dB) ";
  }
  EXPECT_EQ(inPlace, blocks) << "blocks not in place or not at the movie's level: " << misplaced;

  constexpr int kFrameMs = 40;
  ASSERT_EQ(shown.size(), 100u);
  std::string late;
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].number, int(i)) << "frames shown out of order";
    const int64_t offset = shown[i].heardMs - int64_t(i) * kFrameMs;
    if (std::abs(offset) > kFrameMs) late += testing::PrintToString(i) + " at " + testing::PrintToString(offset) + " ms ";
  }
  EXPECT_TRUE(late.empty()) << "frames shown more than a frame from their sound: " << late;
}

}  // namespace
