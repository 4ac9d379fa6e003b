// The 800 x 600 screen the frame benchmarks draw on: its set-up, a fill for its pictures, the copy
// of one frame they are measured against, and the timing of one composed frame beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench/frame_timing.h"
#include "engine/core/frame_buffers.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/state/shell_state.h"
#include "platform/headless.h"

inline constexpr size_t kFrameBytes = 800 * 600 * 3;

// Fills a picture with bytes that vary along and across its rows, so that no pass can skip it.
inline void Pattern(PixelBuffer& b, unsigned seed) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * seed + (i >> 9));
}

// The headless platform and an 800 x 600 screen with its buffers.
inline void InstallFrameScreen() {
  platform::InstallHeadless();
  gScreenWidth = 800;
  gScreenHeight = 600;
  InitFrameBuffers(1);
}

// The same, with the processor probed so that the blenders run as they do in play.
inline void InstallBlendingFrameScreen() {
  InstallFrameScreen();
  ProbeCpuFeatures();
}

// The baseline: a copy of one frame between two buffers.
inline void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> dst(kFrameBytes), src(kFrameBytes, 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

// Runs `draw` once an iteration under the engine lock, as the render thread does, and reports
// x_memcpy: its time over that of a copy of one frame, measured alike.
template <typename Draw>
void TimeFrames(benchmark::State& state, Draw draw) {
  auto frame = [&] {
    std::lock_guard lock(gEngineLock);
    draw();
    benchmark::ClobberMemory();
  };
  for (auto _ : state) frame();
  state.counters["x_memcpy"] = TimesMemcpy(frame, kFrameBytes);
}
