// Timing shared by the frame benchmarks: the best of a few runs, and the x_memcpy ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

// Seconds per call of `step`, the best of a few runs of many calls.
template <typename Step>
double SecondsPerCall(Step step) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) step();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 50;
    if (s < best) best = s;
  }
  return best;
}

// The time of a call of `step` over that of a memcpy of `bytes` from `src` to `dst`, both measured alike.
template <typename Step>
double TimesMemcpy(Step step, uint8_t* dst, const uint8_t* src, size_t bytes) {
  const double copy = SecondsPerCall([&] {
    std::memcpy(dst, src, bytes);
    benchmark::ClobberMemory();
  });
  return SecondsPerCall(step) / copy;
}

// The same against a copy between two buffers of `bytes` made for it.
template <typename Step>
double TimesMemcpy(Step step, size_t bytes) {
  std::vector<uint8_t> dst(bytes), src(bytes, 1);
  return TimesMemcpy(step, dst.data(), src.data(), bytes);
}
