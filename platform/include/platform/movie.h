// Movie files played by the backend, standing in for the original's filter graphs: the video frames
// are decoded off the main thread and handed one at a time, at their time, to a sink that copies them
// into a texture; the sound goes into the audio mixer as one more buffer; the end of the stream is
// reported once.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/present.h"

namespace platform {

// Receives each frame (top-down BGRA, alpha 255) on the movie's own thread; the picture is valid only
// during the call. The headless backend calls it on the thread that runs the movie.
using MovieFrameSink = std::function<void(const Picture& frame)>;

struct MovieSettings {
  // The size of the texture the frames go to. A frame that fits is handed over at its own size; a
  // larger one is scaled down to fit, its aspect kept. With `stretch` every frame is scaled to exactly
  // this size (a video window that fills its rectangle).
  int width = 0;
  int height = 0;
  bool stretch = false;
  MovieFrameSink sink;
};

struct MovieFrameSize {
  int width = 0;
  int height = 0;
};
// The size a decoded frame of srcWidth x srcHeight is handed over at, by the rule above; 0 x 0 for
// an empty source or target. Never larger than the target in either direction.
MovieFrameSize MovieFrameSizeFor(int srcWidth, int srcHeight, const MovieSettings& settings);

class Movie {
 public:
  virtual ~Movie() = default;  // stops the decoding and the sound, and waits for the movie's thread
  // Starts the movie's clock: frames are shown at their times from now on and the sound plays.
  // A second call does nothing; a movie never loops.
  virtual void Run() = 0;
  // Hundredths of a decibel, clamped to kVolumeSilent..kVolumeFull.
  virtual void SetVolume(int32_t hundredthsOfDb) = 0;
  // True once, after the last frame was shown and the sound played out, or when decoding failed
  // part way, or when a damaged file has shown and played nothing new for a second of the movie's
  // clock or has run past its length (the reason is on stderr).
  virtual bool TakeEnd() = 0;
};

// Opens a movie file of the game folder (a game file name, resolved as every other). Null when the
// file is missing or holds no stream that can be decoded; stderr then says why.
std::unique_ptr<Movie> OpenMovie(std::string_view gamePath, MovieSettings settings);

}  // namespace platform
