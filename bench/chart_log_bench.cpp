// The scene chart and the full-screen message log as the render thread composes them every frame:
// the chart with 100 decorations, 60 boxes, marker, highlight, preview and value display (mode 56);
// the log with four pages of two lines, name plates and voice icons (mode 60); each beside a memcpy
// of one frame (x_memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "bench/frame_timing.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/chart.h"
#include "engine/script/play_state.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/chart_records.h"
#include "platform/headless.h"

namespace {

constexpr size_t kFrameBytes = 800 * 600 * 3;

void Pattern(PixelBuffer& b, unsigned seed) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * seed + (i >> 9));
}

void SetUpScreens() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::InstallHeadless();
  gScreenWidth = 800;
  gScreenHeight = 600;
  InitFrameBuffers(1);
  ProbeCpuFeatures();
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

void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> dst(kFrameBytes), src(kFrameBytes, 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

template <void (*Compose)(), int32_t kMode>
void ComposeFrame(benchmark::State& state) {
  SetUpScreens();
  gGameMode = kMode;
  auto compose = [] {
    std::lock_guard lock(gEngineLock);
    Compose();
    benchmark::ClobberMemory();
  };
  for (auto _ : state) compose();
  state.counters["x_memcpy"] = TimesMemcpy(compose, kFrameBytes);
}

BENCHMARK(MemcpyFrame);
BENCHMARK(ComposeFrame<ComposeChartScreen, GameModeChartSelect>)->Name("ComposeChartScreenFrame");
BENCHMARK(ComposeFrame<ComposeBacklogScreen, GameModeBacklog>)->Name("ComposeBacklogScreenFrame");

}  // namespace
