// A heavy adventure frame at 800 x 600 (background, both characters, the window plate with its
// buttons, four lines of shadowed text, a full-screen fade) beside a memcpy of one frame. The
// compose benchmark reports x_memcpy: its time per frame over that of the copy, measured alike, on
// one core. The target is 8 or less.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "bench/frame_timing.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/core/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/window_layout.h"
#include "engine/script/play_state.h"
#include "platform/headless.h"

namespace {

constexpr size_t kFrameBytes = 800 * 600 * 3;

void Pattern(PixelBuffer& b, unsigned seed) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * seed + (i >> 9));
}

// Fills every layer a busy page of text play shows.
void SetUpHeavyFrame() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::InstallHeadless();
  gScreenWidth = 800;
  gScreenHeight = 600;
  InitFrameBuffers(1);
  ProbeCpuFeatures();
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

void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> dst(kFrameBytes), src(kFrameBytes, 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void ComposeHeavyAdventureFrame(benchmark::State& state) {
  SetUpHeavyFrame();
  auto compose = [] {
    std::lock_guard lock(gEngineLock);
    ComposeAdventureFrame();
    benchmark::ClobberMemory();
  };
  for (auto _ : state) compose();
  state.counters["x_memcpy"] = TimesMemcpy(compose, kFrameBytes);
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
