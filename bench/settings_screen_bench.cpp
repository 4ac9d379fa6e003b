// The settings screen as the render thread composes it every frame in mode 50: the composed
// background, four lit choices, 42 volume steps, the window-colour sample, four slider knobs and a
// hovered part, beside a memcpy of one frame (x_memcpy).
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "engine/media/audio.h"
#include "engine/screens/settings_drawing.h"
#include "engine/state/option_parts.h"
#include "engine/state/shell_state.h"

namespace {

// The sample game's settings screen, placed as data06.odn entry 40 places it.
void SetUpSettingsScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
  Pattern(gOptionBackground, 3);
  Pattern(gScreenPartsImage, 7);
  Pattern(gScreenPartsMask, 5);
  for (int k = 0; k < 4; ++k)
    gOptionParts[size_t(k)] = OptionPart{280 + 88 * k, 120, 80, 24, 280 + 88 * k, 120, 0, 0, 0x11 << k, 0};
  gOptionParts[4] = OptionPart{280, 170, 64, 24, 280, 170, 88, 0, 0x10001, 0};
  gOptionParts[5] = OptionPart{280, 210, 64, 24, 280, 210, 88, 0, 0x20001, 0};
  for (int k = 0; k <= 20; ++k) {
    const int x = 352 + 18 * k;
    gOptionParts[size_t(10 + k)] = OptionPart{x, 170, 16, 24, 0, 0, x, 170, 0x10002, k};
    gOptionParts[size_t(40 + k)] = OptionPart{x, 210, 16, 24, 0, 0, x, 210, 0x20002, k};
  }
  gOptionParts[kOptionWindowSample] = OptionPart{528, 258, 256, 96, 0, 380, 0, 0, 1, 0};
  for (int k = 0; k < 4; ++k)
    gOptionParts[size_t(kOptionColourSliders + k)] = OptionPart{240, 258 + 28 * k, 8, 20, 600, 0, 0, 0, 1, 60 * k};
  gOptionParts[kOptionHighlight] = OptionPart{368, 120, 80, 24, 0, 0, 0, 0, 8, 1};
  gSoundOn[1] = gSoundOn[2] = 1;
  gSoundLevel[1] = gSoundLevel[2] = 14;
}

void RenderSettingsScreenFrame(benchmark::State& state) {
  SetUpSettingsScreen();
  TimeFrames(state, [] { RenderOptionScreen(); });
}

BENCHMARK(MemcpyFrame);
BENCHMARK(RenderSettingsScreenFrame);

}  // namespace
