// Picture decoding and presentation at 800 x 600: the run-length decoder alone, a whole load from
// Data00.odn (open, index, read, decode), and the presenter's conversion of a frame handed to the
// headless display (which copies it once more).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/rle_encoder.h"

namespace {

constexpr int kW = 800, kH = 600;

// Flat bands (long runs) in the upper half, fine detail (mostly plain pixels) in the lower half,
// as a drawn background with sky and foreground has.
std::vector<uint8_t> MixedPicture() {
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(kW) * kH * 3);
  uint32_t seed = 7;
  for (int row = 0; row < kH; ++row) {
    for (int x = 0; x < kW; ++x) {
      if (row >= kH / 2) {
        const uint8_t band = uint8_t(row / 10 * 4);
        pixels.insert(pixels.end(), {band, uint8_t(band + 40), 200});
      } else {
        seed = seed * 1103515245 + 12345;
        const uint8_t v = uint8_t(seed >> 24);
        pixels.insert(pixels.end(), {v, uint8_t(v / 2), uint8_t(x / 4)});
      }
    }
  }
  return pixels;
}

const std::vector<uint8_t>& Encoded() {
  static const std::vector<uint8_t> encoded = odnkit::EncodeOdnRle(MixedPicture(), 3).value();
  return encoded;
}

void BM_DecodeScreenPicture(benchmark::State& state) {
  std::vector<uint8_t> dst(ScreenImageBytes(kW, kH));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeOdnRle3(Encoded(), dst, size_t(kW) * kH));
    benchmark::ClobberMemory();
  }
  state.counters["entry_bytes"] = double(Encoded().size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_DecodeScreenPicture)->Unit(benchmark::kMillisecond);

void BM_LoadScreenImage(benchmark::State& state) {
  platform::InstallHeadless();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pim-picture-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
  for (int i = 0; i < 20; ++i) writer.AddEntry(std::span<const uint8_t>(Encoded()));
  writer.WriteFile(folder / "Data00.odn");
  platform::SetGameFolder(folder);
  std::vector<uint8_t> dst(ScreenImageBytes(kW, kH));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadScreenImage(dst, 0, 19));
    benchmark::ClobberMemory();
  }
  ResetPictureArchives();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadScreenImage)->Unit(benchmark::kMillisecond);

void BM_PresentFrame(benchmark::State& state) {
  platform::InstallHeadless().SetKeepFrames(1);
  InitDirect3D(1, kW, kH, true);
  gFrameWidth = kW;
  gFrameHeight = kH;
  std::vector<uint8_t> frame = MixedPicture();
  frame.resize(ScreenImageBytes(kW, kH));
  for (auto _ : state) benchmark::DoNotOptimize(PresentFrameDirect3D(frame));
  ResetPresentationModuleState();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond);

}  // namespace
