// A heavy adventure frame at 800 x 600 (background, both characters, the window plate with its
// buttons, four lines of shadowed text, a full-screen fade) beside a memcpy of one frame. The
// compose benchmark reports x_memcpy: its time per frame over that of the copy, measured alike, on
// one core. The target is 6 or less; the two characters' masked blends take the most of it.
#include <benchmark/benchmark.h>

#include <mutex>

#include "bench/bench_frames.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/screens/window_layout.h"
#include "engine/script/play_state.h"

namespace {

// Fills every layer a busy page of text play shows.
void SetUpHeavyFrame() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
  Pattern(gBackgroundImage, 7);
  Pattern(gTransitionImage, 3);
  Pattern(gCharImage0, 5);
  Pattern(gCharMask0, 11);
  Pattern(gCharImage1, 13);
  Pattern(gCharMask1, 17);
  Pattern(gPartsImage, 19);
  Pattern(gPartsMask, 23);
  Pattern(gTextImage, 29);
  Pattern(gTextAlpha, 31);
  gGameMode = GameModeText;
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  gLayers[LayerChar0] = LayerState{.value0 = 0, .value1 = 0, .value4 = 400, .value5 = 600, .alpha = 255, .flags = 1};
  gLayers[LayerChar1] = LayerState{.value0 = 400, .value1 = 0, .value4 = 400, .value5 = 600, .alpha = 255, .flags = 1};
  gWindowState = 1;
  gLayers[LayerWindow].alpha = 255;
  gLayers[LayerWindowIcons].flags = 1;
  gLayers[LayerWindowIcons].image = 10;
  const int buttons[] = {6, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < 7; ++i)
    gWindowLayout[size_t(buttons[i])] =
        WindowLayoutItem{.x = 400 + 56 * i, .y = 440, .width = 56, .height = 24, .sourceX = 56 * i, .sourceY = 200, .shown = 1};
  gLayers[LayerText].flags = LayerEffectShown;
  gLayers[LayerText].alpha = 255;
  gLayers[LayerText].speed = 26 * 4;
  gOptTextShadow = 1;
  gFadeKind = LayerEffectFadeIn;
  gFadeAlpha = 128;
}

void ComposeHeavyAdventureFrame(benchmark::State& state) {
  SetUpHeavyFrame();
  TimeFrames(state, [] { ComposeAdventureFrame(); });
}

// The same frame with one group of its layers alone, to see where the time goes.
void ComposeOneGroup(benchmark::State& state) {
  SetUpHeavyFrame();
  const int group = int(state.range(0));
  const LayerState saved[] = {gLayers[LayerBackground], gLayers[LayerChar0], gLayers[LayerChar1],
                              gLayers[LayerWindow], gLayers[LayerText], gLayers[LayerFade]};
  if (group != 0) gBackgroundMode = 0;
  if (group != 1) gLayers[LayerChar0].flags = gLayers[LayerChar1].flags = 0;
  if (group != 2) gWindowState = 0;
  if (group != 3) gLayers[LayerText].flags = 0;
  if (group != 4) gFadeKind = 0;
  static const char* const kNames[] = {"background", "characters", "window", "text", "fade"};
  state.SetLabel(kNames[group]);
  for (auto _ : state) {
    std::lock_guard lock(gEngineLock);
    ComposeAdventureFrame();
    benchmark::ClobberMemory();
  }
  gLayers[LayerBackground] = saved[0];
  gLayers[LayerChar0] = saved[1];
  gLayers[LayerChar1] = saved[2];
  gLayers[LayerWindow] = saved[3];
  gLayers[LayerText] = saved[4];
  gLayers[LayerFade] = saved[5];
}

BENCHMARK(MemcpyFrame);
BENCHMARK(ComposeHeavyAdventureFrame);
BENCHMARK(ComposeOneGroup)->DenseRange(0, 4);

}  // namespace
