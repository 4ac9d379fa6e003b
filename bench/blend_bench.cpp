// The blenders over a whole 800 x 600 frame beside a plain copy of the same bytes. Each blend
// benchmark also reports x_memcpy: its time per frame divided by that of memcpy, measured alike.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/frame_timing.h"
#include "engine/core/blend.h"
#include "engine/app/shell.h"

namespace {

// 1,440,000 bytes: three for each pixel, with no padding between rows.
constexpr size_t kFrameBytes = 800 * 600 * 3;

struct Frame {
  std::vector<uint8_t> dst, src, mask;
  Frame() : dst(kFrameBytes + 8), src(kFrameBytes + 8), mask(kFrameBytes + 8) {
    // The products wrap modulo 256: at i = 100, dst gets 700 - 512 = 188, src 1305 - 1280 = 25 and
    // mask 300 - 256 = 44.
    for (size_t i = 0; i < dst.size(); ++i) {
      dst[i] = uint8_t(i * 7);
      src[i] = uint8_t(i * 13 + 5);
      mask[i] = uint8_t(i * 3);
    }
    // Probed before any timing starts, so that the blenders run as they do in play.
    ProbeCpuFeatures();
  }
};

void Memcpy(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    std::memcpy(f.dst.data(), f.src.data(), kFrameBytes);
    // Makes the compiler treat the written bytes as read, so it cannot drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void BlendBytesFrame(benchmark::State& state) {
  Frame f;
  // The loop and the ratio time this same call. dst is not refilled between calls, so each one
  // starts from what the last left there.
  auto blend = [&] {
    BlendBytes(f.dst.data(), f.src.data(), kFrameBytes, 128);
    benchmark::ClobberMemory();
  };
  for (auto _ : state) blend();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
  // TimesMemcpy times the copy first, which leaves dst equal to src before the blend's own 5 runs
  // of 50 calls.
  state.counters["x_memcpy"] = TimesMemcpy(blend, f.dst.data(), f.src.data(), kFrameBytes);
}

void BlendBytesMaskedFrame(benchmark::State& state) {
  Frame f;
  auto blend = [&] {
    BlendBytesMasked(f.dst.data(), f.src.data(), f.mask.data(), kFrameBytes, 200);
    benchmark::ClobberMemory();
  };
  for (auto _ : state) blend();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
  state.counters["x_memcpy"] = TimesMemcpy(blend, f.dst.data(), f.src.data(), kFrameBytes);
}

BENCHMARK(Memcpy);
BENCHMARK(BlendBytesFrame);
BENCHMARK(BlendBytesMaskedFrame);

}  // namespace
