// The headless backend's fake movies: deterministic, on the virtual clock, no thread of their own.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/headless.h"
#include "platform/headless_movie.h"

namespace platform {
namespace {

// Shared by all fake movies and the test controls; the mutex guards every field.
struct HeadlessMovies {
  std::mutex mutex;
  HeadlessMovieSpec spec;
  std::vector<std::string> opened;
  std::vector<int32_t> startVolumes;
  int alive = 0;
};

HeadlessMovies& Movies() {
  static HeadlessMovies movies;
  return movies;
}

constexpr uint32_t kToneBytes = kAudioFrequency * 4;  // one second of stereo, looped
constexpr int kToneHalfPeriod = 50;                   // a 441 Hz square wave
constexpr int16_t kToneLevel = 4000;

// Shows one plain picture and loops a tone from Run until the set length has passed on the virtual
// clock. Nothing fires by itself: the end is noticed only when TakeEnd is polled. Without a sound
// buffer the movie runs silently.
class FakeMovie final : public Movie {
 public:
  FakeMovie(const HeadlessMovieSpec& spec, MovieSettings settings) : spec_(spec), settings_(std::move(settings)) {
    {
      std::lock_guard lock(Movies().mutex);
      ++Movies().alive;
    }
    sound_ = CreateSoundBuffer(kToneBytes, 2);
    if (!sound_) return;
    std::vector<int16_t> tone(kToneBytes / 2);
    // i / 2 turns a sample index into a frame, so both channels match: frames 0 to 49 are at
    // -4000, frames 50 to 99 at +4000.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 2 / kToneHalfPeriod) % 2 ? kToneLevel : -kToneLevel;
    sound_->Write(0, {reinterpret_cast<const uint8_t*>(tone.data()), kToneBytes});
  }
  ~FakeMovie() override {
    if (sound_) sound_->Stop();
    std::lock_guard lock(Movies().mutex);
    --Movies().alive;
  }

  void Run() override {
    // A repeated call must not restart the clock or send the picture again.
    if (started_) return;
    started_ = true;
    start_ = TimeMs();
    const MovieFrameSize size = MovieFrameSizeFor(spec_.width, spec_.height, settings_);
    if (size.width > 0) {
      std::vector<uint32_t> pixels(size_t(size.width) * size_t(size.height), spec_.bgra);
      // The pixels live only until this block ends, so a sink that needs them later must copy
      // them.
      settings_.sink(Picture{reinterpret_cast<const uint8_t*>(pixels.data()), size.width, size.height,
                             size.width * 4});
    }
    if (!sound_) return;
    {
      std::lock_guard lock(Movies().mutex);
      // Taken just before playback, so it shows a volume set before Run but none set afterwards.
      Movies().startVolumes.push_back(sound_->Volume());
    }
    sound_->Play(true);
  }

  void SetVolume(int32_t hundredthsOfDb) override {
    if (sound_) sound_->SetVolume(std::clamp(hundredthsOfDb, kVolumeSilent, kVolumeFull));
  }

  // Returns true once at most. With a length of 1000 and a start at 500, a poll at 1499 gives
  // false, the first at 1500 or later gives true, and later ones give false.
  bool TakeEnd() override {
    if (!started_ || ended_ || TimeMs() - start_ < spec_.lengthMs) return false;
    ended_ = true;
    if (sound_) sound_->Stop();
    return true;
  }

 private:
  const HeadlessMovieSpec spec_;
  const MovieSettings settings_;
  SoundBufferPtr sound_;
  bool started_ = false, ended_ = false;
  uint32_t start_ = 0;
};

}  // namespace

// The alive count is left alone, because movies that still exist will lower it when they are
// destroyed.
void ResetHeadlessMovies() {
  std::lock_guard lock(Movies().mutex);
  Movies().spec = {};
  Movies().opened.clear();
  Movies().startVolumes.clear();
}

std::unique_ptr<Movie> HeadlessBackend::OpenMovie(const std::filesystem::path& file, MovieSettings settings) {
  HeadlessMovieSpec spec;
  {
    std::lock_guard lock(Movies().mutex);
    // Noted before the decodable check, so failed opens are listed too, by file name without the
    // folder.
    Movies().opened.push_back(file.filename().string());
    // Each movie gets its own copy, so a later SetHeadlessMovie changes only movies opened after
    // it.
    spec = Movies().spec;
  }
  if (!spec.decodable) {
    std::fprintf(stderr, "movie: %s: no stream that can be decoded\n", file.string().c_str());
    return nullptr;
  }
  return std::make_unique<FakeMovie>(spec, std::move(settings));
}

void SetHeadlessMovie(const HeadlessMovieSpec& spec) {
  std::lock_guard lock(Movies().mutex);
  Movies().spec = spec;
}

std::vector<std::string> HeadlessMoviesOpened() {
  std::lock_guard lock(Movies().mutex);
  return Movies().opened;
}

std::vector<int32_t> HeadlessMovieStartVolumes() {
  std::lock_guard lock(Movies().mutex);
  return Movies().startVolumes;
}

int HeadlessMoviesAlive() {
  std::lock_guard lock(Movies().mutex);
  return Movies().alive;
}

}  // namespace platform
