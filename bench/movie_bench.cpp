// The movie service's decode of the sample game's full-screen movie, unpaced, beside the ffmpeg
// program decoding the same file to nowhere (its own -benchmark time, without its start-up); and the
// per-frame copy into the movie texture beside a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/texture_movie.h"
#include "platform/sdl/ffmpeg_movie.h"

namespace {

const std::filesystem::path kMovie = std::filesystem::path(PIM_SAMPLE_GAME_DIR) / "snd" / "morning_full.mpg";

void BM_MovieServiceDecode(benchmark::State& state) {
  if (!std::filesystem::exists(kMovie)) return state.SkipWithError("the sample movie is missing");
  int frames = 0;
  for (auto _ : state) {
    std::atomic<int> shown{0};
    platform::MovieSettings settings;
    settings.width = 800;
    settings.height = 600;
    settings.sink = [&](const platform::Picture&) { ++shown; };
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<platform::Movie> movie = platform::OpenFfmpegMovie(kMovie, settings, nullptr, false);
    if (!movie) return state.SkipWithError("the movie does not open");
    movie->Run();
    while (!movie->TakeEnd()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    frames = shown;
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_MovieServiceDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

// ffmpeg's own measure of its decode (rtime), video only and on one thread, as the service decodes.
void BM_FfmpegProgramDecode(benchmark::State& state) {
  if (!std::filesystem::exists(kMovie)) return state.SkipWithError("the sample movie is missing");
  const std::string command = "ffmpeg -nostdin -hide_banner -benchmark -threads 1 -i '" + kMovie.string() +
                              "' -an -f null - 2>&1";
  for (auto _ : state) {
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return state.SkipWithError("ffmpeg cannot be started");
    char line[512];
    double rtime = -1;
    while (std::fgets(line, sizeof line, out))
      if (const char* r = std::strstr(line, "rtime=")) rtime = std::atof(r + 6);
    ::pclose(out);
    if (rtime < 0) return state.SkipWithError("ffmpeg gave no time (is it installed?)");
    state.SetIterationTime(rtime);
  }
}
BENCHMARK(BM_FfmpegProgramDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every frame of a small movie: 320 x 240 into the 512 x 256 texture, beside a memcpy of the frame.
void BM_CopyMovieFrame(benchmark::State& state) {
  std::vector<uint8_t> frame(320 * 240 * 4, 0x5A);
  Texture texture;
  texture.width = 512;
  texture.height = 256;
  texture.pixels.assign(512 * 256 * 4, 0);
  for (auto _ : state) {
    CopyMovieFrame(texture, platform::Picture{frame.data(), 320, 240, 320 * 4});
    benchmark::DoNotOptimize(texture.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_CopyMovieFrame);

void BM_MemcpyOfAFrame(benchmark::State& state) {
  std::vector<uint8_t> frame(320 * 240 * 4, 0x5A), copy(frame.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_MemcpyOfAFrame);

}  // namespace
