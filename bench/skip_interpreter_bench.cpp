// Skipping a long read scene: a generated scenario of 10,000 pages, each a name plate, two variables
// and a page of text ending in its click wait (no sound: the bench has no archives to play from), run
// through the skip interpreter as the Ctrl fast-forward runs it, and the same statements through the
// main interpreter. Reports pages per second of each; their ratio is what the skip gains per page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/core/text_raster.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/skip_interpreter.h"
#include "platform/headless.h"
#include "tools/odnkit/script_bank_writer.h"

namespace {

constexpr int kPages = 10'000;

std::string GeneratedScenario() {
  std::string text;
  for (int i = 0; i < kPages; ++i) {
    const std::string k = std::to_string(i % 90 + 1);
    text += "%SetNameWindow(" + std::to_string(i % 2 + 1) + ",0);\n";
    text += "%SetFlag(" + k + ");\n";
    text += "%SetCount(" + k + "," + std::to_string(i % 250) + ");\n";
    // "「こんにちは、世界。」" in Shift-JIS
    text += "%SetMessage(\"\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x41\x90\xA2\x8A\x45\x81\x42"
            "\x81\x76\",255,255,255,0,0);\n";
    text += "%MoveAll(1);\n";
  }
  return text;
}

void SetUp() {
  static bool done = false;
  if (!done) {
    platform::InstallHeadless();
    gScreenWidth = gFrameWidth = 800;
    gScreenHeight = gFrameHeight = 600;
    gTextImage.assign(size_t(kTextImageWidth) * kTextImageHeight * 3, 0);
    gTextAlpha.assign(size_t(kTextImageWidth) * kTextImageHeight * 3, 0);
    ResetTextRaster();
    CreateMessageFont(1);
    done = true;
  }
  static const std::vector<uint8_t> bank = *odnkit::BuildScriptBank(std::vector<std::string>{GeneratedScenario()});
  InstallScriptBank(ScriptBankScenario, bank);
  SelectScriptBank(ScriptBankScenario);
  gSoundOn.fill(0);
  gGameMode = GameModeText;
  JumpToScript(0);
  gStatementCount = 0;
}

// The page end that the click after each stop gives.
void EndPage() {
  gClickWait = 0;
  gScriptReady = 1;
}

void BM_SkipReadPages(benchmark::State& state) {
  SetUp();
  int64_t pages = 0;
  for (auto _ : state) {
    JumpToScript(0);
    while (gScriptCursor != gScriptBankEnd) {
      RunSkipLoop();
      if (gClickWait > 0) ++pages;
      EndPage();
    }
  }
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipReadPages)->Unit(benchmark::kMillisecond);

// The same statements through the main interpreter, each page's reveal and click wait ended at once.
void BM_MainInterpreterPages(benchmark::State& state) {
  SetUp();
  int64_t pages = 0;
  for (auto _ : state) {
    JumpToScript(0);
    while (gScriptCursor != gScriptBankEnd) {
      ResetStatementBudget();
      if (RunScriptCommand() == CommandResultPageEnd) {
        EndPage();
        ++pages;
      }
      gScriptReady = 1;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainInterpreterPages)->Unit(benchmark::kMillisecond);

}  // namespace
