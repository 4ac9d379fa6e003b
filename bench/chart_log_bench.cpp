// The scene chart and the full-screen message log as the render thread composes them every frame:
// the chart with 100 decorations, 60 boxes, marker, highlight, preview and value display (mode 56);
// the log with four pages of two lines, name plates and voice icons (mode 60); each beside a memcpy
// of one frame (x_memcpy).
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/chart.h"
#include "engine/script/play_state.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/chart_records.h"

namespace {

void SetUpScreens() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
  for (PixelBuffer* b : {&gBackgroundImage, &gCharImage0, &gCharMask0, &gCharImage1, &gCharMask1, &gTransitionImage,
                         &gScreenPartsImage, &gPartsImage, &gPartsMask, &gNamePlateImage, &gNamePlateMask})
    Pattern(*b, unsigned(b->size() % 7 + 3));
  for (int i = 0; i < 100; ++i)
    gChartLootObjects[size_t(i)] = ChartLootObject{(i % 10) * 80, (i / 10) * 56, 64, 48, 0, 0, 2};
  for (int i = 0; i < 60; ++i)
    gChartObjects[size_t(i)] = ChartObject{(i % 10) * 80, (i / 10) * 96, 64, 56, 0, 0, 160, 120, 0, 1};
  gChartParts[ChartPartMarker] = ChartPart{80, 96, 64, 56, 0, 0, 0, 1};
  gChartParts[ChartPartHighlight] = ChartPart{160, 96, 64, 56, 64, 0, 0, 1};
  gChartParts[ChartPartPreview] = ChartPart{640, 340, 160, 120, 0, 0, 0, 1};
  gChartParts[ChartPartValue] = ChartPart{40, 560, 16, 16, 0, 0, 305, 1};

  InitBacklogScreen(-1);
  Pattern(gBacklogSnapshot, 11);
  Pattern(gBacklogPictureMask, 13);
  for (BacklogSlot& slot : gBacklogSlots) {
    Pattern(slot.colour, 17);
    Pattern(slot.glyphs, 19);
    slot.glyphCount = 52;
    slot.name = 1;
    slot.voice = 1;
  }
}

template <void (*Compose)(), int32_t kMode>
void ComposeFrame(benchmark::State& state) {
  SetUpScreens();
  gGameMode = kMode;
  TimeFrames(state, Compose);
}

BENCHMARK(MemcpyFrame);
BENCHMARK(ComposeFrame<ComposeChartScreen, GameModeChartSelect>)->Name("ComposeChartScreenFrame");
BENCHMARK(ComposeFrame<ComposeBacklogScreen, GameModeBacklog>)->Name("ComposeBacklogScreenFrame");

}  // namespace
