// A step of the choice-box slide runs in every frame tick while the boxes move: one step of a drop of
// four boxes with a count-down display, restarted whenever the boxes stand, against a memcpy of a
// frame (x_memcpy).
#include <benchmark/benchmark.h>

#include "bench/frame_timing.h"
#include "engine/core/layers.h"
#include "engine/script/choice_slides.h"
#include "engine/script/play_state.h"
#include "engine/state/menu_records.h"
#include "platform/headless.h"

namespace {

void StartDrop() {
  for (int i = 0; i < 4; ++i) gScreenObjects[size_t(i)] = {76, 0, 664, 48, 76, 48, 0, 0, 1};
  gScreenObjects[4].state = 1;
  LayerState& choice = gLayers[LayerChoice];
  choice = {};
  choice.alpha = 3;
  choice.image = 2;
  choice.flags = LayerEffectChoiceSlide;
  gActiveLayer = LayerChoice;
  gReturnMode = 0;
}

void BM_ChoiceSlideStep(benchmark::State& state) {
  platform::InstallHeadless();
  StartDrop();
  const auto step = [] {
    if (gActiveLayer != LayerChoice) StartDrop();
    StepChoiceSlide();
    benchmark::ClobberMemory();
  };
  for (auto _ : state) step();
  state.counters["x_memcpy"] = TimesMemcpy(step, size_t(800) * 600 * 3);
}
BENCHMARK(BM_ChoiceSlideStep)->Unit(benchmark::kMicrosecond);

}  // namespace
