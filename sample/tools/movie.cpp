#include "sample/tools/movie.h"

#include <cstdio>
#include <vector>

#include "sample/tools/canvas.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/pcm_sound.h"

namespace sample {
namespace {

// A morning sky that brightens, a sun that rises across it and the frame's number, so that any two
// moments of the movie look different.
Canvas DrawFrame(int frame, int frames) {
  Canvas c(kMovieWidth, kMovieHeight);
  const Rgba dawn{40, 30, 90}, morning{120, 190, 240}, ground{60, 120, 50};
  c.VerticalGradient(0, 0, kMovieWidth, 180, Mix(dawn, morning, frame, frames - 1),
                     Mix(Rgba{230, 140, 90}, Rgba{250, 240, 200}, frame, frames - 1));
  c.FillRect(0, 180, kMovieWidth, kMovieHeight - 180, ground);
  const int sunX = 30 + frame * (kMovieWidth - 60) / (frames - 1);
  const int sunY = 170 - frame * 130 / (frames - 1);
  c.PaintDisc(sunX, sunY, 22, Rgba{255, 220, 80});
  char label[16];
  std::snprintf(label, sizeof label, "%02d", frame);
  c.PaintText(8, 200, label, 4, Rgba{255, 255, 255});
  return c;
}

}  // namespace

bool WriteMovieSources(const std::filesystem::path& folder, std::string* error) {
  const int frames = kMovieFps * kMovieSeconds;
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(frames) * kMovieWidth * kMovieHeight * 3);
  for (int f = 0; f < frames; ++f) {
    const Canvas c = DrawFrame(f, frames);
    for (int y = 0; y < kMovieHeight; ++y)
      for (int x = 0; x < kMovieWidth; ++x) {
        const Rgba p = c.Get(x, y);
        rgb.insert(rgb.end(), {p.r, p.g, p.b});
      }
  }
  const std::filesystem::path out = folder / "movie";
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (!odnkit::WriteFileBytes(out / "frames.rgb", rgb, error)) return false;
  // A soft major chord, as long as the pictures.
  const odnkit::Tone chord[] = {{523.25, 0.18}, {659.25, 0.14}, {783.99, 0.12}};
  const odnkit::PcmSound tone = odnkit::SynthesiseTones(chord, size_t(kMovieSeconds) * 44100, 2);
  return odnkit::WriteFileBytes(out / "tone.wav", odnkit::FormatWav(tone), error);
}

}  // namespace sample
