// The save screen as the render thread composes it every frame in modes 51 and 52: a background with
// alpha, fourteen slots with their numbers and labels, a hovered slot with its thumbnail and two
// lines of date text, beside a memcpy of one frame (x_memcpy).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "engine/core/layers.h"
#include "engine/screens/save_screens.h"
#include "engine/script/play_state.h"
#include "format/odn_format.h"
#include "platform/files.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"

namespace {

void SetUpSaveScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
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

void ComposeSaveScreenFrame(benchmark::State& state) {
  SetUpSaveScreen();
  TimeFrames(state, [] { ComposeSaveScreen(); });
}

BENCHMARK(MemcpyFrame);
BENCHMARK(ComposeSaveScreenFrame);

}  // namespace
