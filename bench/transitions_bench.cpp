// One step of each rule-transition kind over a full 800 x 600 frame, one scroll step and each screen
// effect, beside a memcpy of the frame. x_memcpy is the step's time over that of the copy, measured alike.
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "engine/core/layers.h"
#include "engine/core/screen_effects.h"
#include "engine/core/transitions.h"
#include "engine/script/play_state.h"

namespace {

void SetUpScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
  for (size_t i = 0; i < gRuleMask.size(); ++i) gRuleMask[i] = uint8_t((i / 3) % 800 * 255 / 799);
  for (size_t i = 0; i < gTransitionImage.size(); ++i) gTransitionImage[i] = uint8_t(i * 7);
}

// The threshold stays in the middle of the range, so every step walks the whole screen and about
// half of its pixels change.
void RuleTransitionStep(benchmark::State& state) {
  SetUpScreen();
  const int32_t kind = int32_t(state.range(0));
  LayerState& wipe = gLayers[LayerRuleWipe];
  TimeFrames(state, [&] {
    wipe.flags = kind;
    wipe.speed = 8;
    wipe.alpha = kind == 0x8 ? 143 : 136;
    StepRuleTransition();
  });
  state.SetLabel(kind == 0x2 ? "hard" : kind == 0x4 ? "soft" : "gradient");
}

void ScrollStep(benchmark::State& state) {
  SetUpScreen();
  LayerState& scroll = gLayers[LayerBackgroundChange];
  TimeFrames(state, [&] {
    scroll = LayerState{.value0 = 400, .value2 = 400, .value4 = 400, .alpha = 1, .speed = 8};
    StepScrollTransition(gFrameBuffer);
  });
}

// A screen effect on a composed frame: the shakes and the quake copy the frame twice and clear it.
void ScreenEffectStep(benchmark::State& state) {
  SetUpScreen();
  const int32_t effect = int32_t(state.range(0));
  TimeFrames(state, [&] {
    gLayers[LayerScreenEffect].flags = effect;
    gLayers[LayerScreenEffect].value0 = 16;
    ApplyScreenEffect();
  });
  state.SetLabel(effect == 0x1000000 ? "vertical" : effect == 0x2000000 ? "horizontal" : effect == 0x4000000 ? "quake" : "negative");
}

BENCHMARK(RuleTransitionStep)->Arg(0x2)->Arg(0x4)->Arg(0x8);
BENCHMARK(ScrollStep);
BENCHMARK(ScreenEffectStep)->Arg(0x1000000)->Arg(0x2000000)->Arg(0x4000000)->Arg(0x8000000);

}  // namespace
