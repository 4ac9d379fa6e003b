// The slideshow's rule wipes walk every pixel of the 800 x 600 picture once per frame tick on the
// main thread: one step of the hard wipe (copy where the rule passes) and of the soft edge (raise the
// incoming picture's mask), each against the 33 ms of a tick.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_frames.h"
#include "engine/core/layers.h"
#include "engine/script/background_commands.h"
#include "engine/script/frame_logic.h"
#include "platform/clock.h"

namespace {

void SetUpSlideshow() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallFrameScreen();
  for (size_t i = 0; i < gRuleMask.size(); ++i) gRuleMask[i] = uint8_t((i / 3) % 251);
  for (size_t i = 0; i < gCharImage0.size(); ++i) gCharImage0[i] = uint8_t(i * 7);
  gScreenLayerOn = 1;
}

// A wipe whose interval is over and whose threshold stays mid-way, so that every call walks the picture.
void WipeStep(benchmark::State& state, int32_t kind) {
  SetUpSlideshow();
  LayerState& show = gLayers[LayerSlideshow];
  show = {};
  show.flags = kind;
  show.value0 = 2;
  show.value4 = 0;
  show.value5 = int32_t(platform::TimeMs() - 1000);
  show.speed = 1;
  for (auto _ : state) {
    show.alpha = 128;
    UpdateTimedEffects();
    benchmark::DoNotOptimize(gBackgroundImage.data());
    benchmark::DoNotOptimize(gCharMask0.data());
  }
}

void BM_HardWipeStep(benchmark::State& state) { WipeStep(state, 4); }
void BM_SoftWipeStep(benchmark::State& state) { WipeStep(state, 4 | 0x10); }

BENCHMARK(BM_HardWipeStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftWipeStep)->Unit(benchmark::kMillisecond);

}  // namespace
