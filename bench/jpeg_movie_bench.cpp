// A JPEG background movie frame as the compositor decodes one each composed frame: a frame of the
// sample game's sea movie (drawn by the sample's own code, packed with the kit) from the movie file
// into a screen-sized work image, beside a memcpy of such an image.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "sample/tools/sea_movie.h"
#include "tools/odnkit/jpeg_movie_writer.h"

namespace {

constexpr int kW = 800, kH = 600;

// The sea movie in a folder of its own, opened at its one clip.
class SeaMovie {
 public:
  SeaMovie() {
    platform::InstallHeadless();
    folder_ = std::filesystem::temp_directory_path() / ("pim-jpeg-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    platform::SetGameFolder(folder_);
    std::vector<odnkit::RgbaImage> frames;
    for (int f = 0; f < sample::kSeaMovieFrames; ++f) frames.push_back(sample::DrawSeaFrame(f).image());
    const std::vector<std::vector<odnkit::RgbaImage>> clips = {frames};
    ok_ = odnkit::WriteJpegMovieFile(folder_ / "sea.dat", clips);
    gFrameWidth = kW;
    gFrameHeight = kH;
  }
  ~SeaMovie() {
    CloseJpegMovie();
    std::filesystem::remove_all(folder_);
  }
  bool Open() const { return ok_ && OpenJpegMovie(0, "sea.dat"); }

 private:
  std::filesystem::path folder_;
  bool ok_ = false;
};

void BM_DecodeMovieFrame(benchmark::State& state) {
  const SeaMovie movie;
  if (!movie.Open()) {
    state.SkipWithError("the movie did not open");
    return;
  }
  PixelBuffer background(ScreenImageBytes(kW, kH));
  int frame = 0;
  for (auto _ : state) {
    frame = DecodeJpegMovieFrame(background, frame);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size_t(kW) * kH * 3));
}
BENCHMARK(BM_DecodeMovieFrame)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state) {
  const PixelBuffer src(ScreenImageBytes(kW, kH), 0x5A);
  PixelBuffer dst(ScreenImageBytes(kW, kH));
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), size_t(kW) * kH * 3);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size_t(kW) * kH * 3));
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
