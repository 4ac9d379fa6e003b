// Movies of the real backend, decoded with FFmpeg on a thread of their own: the video converted with
// libswscale to BGRA at the size the service asks for, the sound resampled with libswresample to the
// mixer's stereo 16-bit 44,100 Hz and streamed into one looping buffer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/movie.h"

namespace platform {

class AudioMixer;

// The time a movie's thread plays by, and every wait of that thread. The real one is the machine's
// steady clock; a test's moves only when the test moves it, so that what a movie does at each moment
// is the same on a busy machine and an idle one.
class MovieClock {
 public:
  virtual ~MovieClock() = default;
  virtual int64_t NowMs() = 0;
  // Returns once the clock has reached `untilMs`, or `woken` is true; `woken` is read again after
  // every Wake, and must read only atomics.
  virtual void SleepUntil(int64_t untilMs, const std::function<bool()>& woken) = 0;
  virtual void Wake() = 0;
  // The movie's thread joins before it starts and leaves when it ends.
  virtual void Join() {}
  virtual void Leave() {}
};

// A clock of its own on the machine's steady time.
std::shared_ptr<MovieClock> SteadyMovieClock();

// Null when the file cannot be opened or has neither a video nor a sound stream that can be decoded
// (stderr says why). Without a mixer the sound is left out. Unpaced, each frame is handed over as soon as
// it is decoded (the decode bench). Without a clock the movie plays by the steady one.
std::unique_ptr<Movie> OpenFfmpegMovie(const std::filesystem::path& file, MovieSettings settings,
                                       std::shared_ptr<AudioMixer> mixer, bool paced = true,
                                       std::shared_ptr<MovieClock> clock = nullptr);

}  // namespace platform
