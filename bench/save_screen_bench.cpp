// The save screen as the render thread composes it every frame in modes 51 and 52: a background with
// alpha, fourteen slots with their numbers and labels, a hovered slot with its thumbnail and two
// lines of date text, beside a memcpy of one frame (x_memcpy).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/frame_timing.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/save_screens.h"
#include "engine/script/play_state.h"
#include "format/odn_format.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"

namespace {

constexpr size_t kFrameBytes = 800 * 600 * 3;

void Pattern(PixelBuffer& b, unsigned seed) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * seed + (i >> 9));
}

void SetUpSaveScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::InstallHeadless();
  gScreenWidth = 800;
  gScreenHeight = 600;
  InitFrameBuffers(1);
  ProbeCpuFeatures();
  SetupSaveSystem(0, 1);
  Pattern(gTransitionImage, 3);
  Pattern(gTransitionMask, 5);
  Pattern(gScreenPartsImage, 7);
  gGameMode = GameModeSaveScreen;
  gSaveScreenButtons[0].kind = SaveKindBackground;
  // Fourteen slots, defined as a screen entry defines them (SetLoadMenu), from a data06.odn of one entry.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pim-save-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  platform::SetGameFolder(folder);
  std::string entry;
  for (int n = 0; n < 14; ++n)
    entry += "SetLoadMenu(40," + std::to_string(40 + 36 * n) + "," + std::to_string(n + 2) + "," + std::to_string(n) + ");";
  entry += "$";
  odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
  writer.AddEntry(std::vector<uint8_t>(entry.begin(), entry.end()));
  std::vector<uint8_t> bytes = writer.Build().value();
  uint8_t key = odnkit::kScreenScriptXorStart;
  for (uint8_t& b : bytes) b ^= key--;
  odnkit::WriteFileBytes(folder / "data06.odn", bytes);
  OpenSaveScreen(0, GameModeText);
  std::filesystem::remove_all(folder);
  for (int r = kFirstSlotRecord; r <= kLastSlotRecord; ++r) gSaveScreenButtons[size_t(r)].kind = SaveKindUsedSlot;
  gSaveScreenButtons[kCloseRecord] = SaveScreenButton{700, 560, 80, 32, 0, 0, 0, 0, SaveKindClose, 0};
  LayerState& h = gLayers[LayerMenuHighlight];
  h = LayerState{.value0 = 38, .value1 = 36, .value2 = 240, .value3 = 520, .value4 = 440, .value5 = 31, .alpha = 255,
                 .image = 1, .flags = 1, .speed = 1};
  gLayers[LayerText].value5 = 30;
}

void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> dst(kFrameBytes), src(kFrameBytes, 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void ComposeSaveScreenFrame(benchmark::State& state) {
  SetUpSaveScreen();
  auto compose = [] {
    std::lock_guard lock(gEngineLock);
    ComposeSaveScreen();
    benchmark::ClobberMemory();
  };
  for (auto _ : state) compose();
  state.counters["x_memcpy"] = TimesMemcpy(compose, kFrameBytes);
}

BENCHMARK(MemcpyFrame);
BENCHMARK(ComposeSaveScreenFrame);

}  // namespace
