// The movie decoder over a damaged file: opened as the engine opens a movie, played unpaced to its
// end with its sound mixed as fast as the decoder gives it; every frame handed over fits the texture.
#include <atomic>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/common/audio_mixer.h"
#include "platform/sdl/ffmpeg_movie.h"

namespace {

constexpr int kTextureWidth = 512, kTextureHeight = 256;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteGameFile("movie.mpg", {data, size});
  std::atomic<bool> oversized{false};
  platform::MovieSettings settings;
  settings.width = kTextureWidth;
  settings.height = kTextureHeight;
  settings.sink = [&](const platform::Picture& frame) {
    if (frame.width > kTextureWidth || frame.height > kTextureHeight || frame.pitch < frame.width * 4)
      oversized = true;
    // Every byte of the frame is read, so that a short one is seen.
    volatile uint8_t sum = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width * 4; ++x) sum = sum + frame.pixels[size_t(y) * size_t(frame.pitch) + size_t(x)];
  };
  auto mixer = std::make_shared<platform::AudioMixer>();
  std::unique_ptr<platform::Movie> movie =
      platform::OpenFfmpegMovie(fuzz::GameFolder() / "movie.mpg", settings, mixer, false);
  if (!movie) return 0;
  movie->Run();
  movie->SetVolume(0);
  // The mixer stands in for the sound device: the movie ends once its sound has been played out.
  std::vector<int16_t> out(size_t(platform::AudioMixer::kChunkFrames) * 2);
  while (!movie->TakeEnd()) mixer->Mix(out);
  fuzz::Check(!oversized, "a frame larger than the texture was handed over");
  fuzz::Check(!movie->TakeEnd(), "the end was reported twice");
  return 0;
}
