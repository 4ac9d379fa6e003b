// Rasterising one full message page (26 x 4 cells of Japanese) with the real font, as SetMessage does:
// the buffer cleared, every glyph rendered anew (the engine keeps no glyph cache) and drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "platform/headless.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/text.h"

namespace {

// 105 characters in 104 cells (the last ！ hangs right of line 3).
const char* const kPage =
    "雨が上がったばかりの坂道を、僕はゆっくり登っていった。「おはよう」と声をかけられて振り返ると、"
    "そこには見慣れた制服姿の少女が立っていた。彼女は少し恥ずかしそうに笑い、手に持った傘をくるりと"
    "回してみせたのだった！";

// The message font of a screen `width` wide, with IPAGothic in place of the headless fake.
bool SetUpFont(int width) {
  platform::InstallHeadless();
  gScreenWidth = width;
  ResetTextRaster();
  CreateMessageFont(1);
  std::unique_ptr<platform::GlyphFont> font = platform::CreateFreeTypeFont(gMessageFont);
  if (!font) return false;
  gMessageRasterizer->SelectFont(std::move(font));
  return true;
}

void BM_RenderMessagePage(benchmark::State& state) {
  if (!SetUpFont(int(state.range(0)))) {
    state.SkipWithError("no Japanese font");
    return;
  }
  std::string page = platform::Utf8ToSjis(kPage);
  std::vector<uint8_t> buffer(size_t(kTextImageWidth) * kTextImageHeight * 3 + 8);
  int cells = 0;
  for (auto _ : state) {
    cells = RenderMessageText(page, buffer, true);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 105);
  state.counters["cells"] = cells;
  ResetTextRaster();
}
BENCHMARK(BM_RenderMessagePage)->Arg(800)->Arg(640)->Unit(benchmark::kMicrosecond);

// The per-glyph variant with its width tables, as the message log re-renders a page.
void BM_RenderMessagePageWithWidths(benchmark::State& state) {
  if (!SetUpFont(800)) {
    state.SkipWithError("no Japanese font");
    return;
  }
  std::string page = platform::Utf8ToSjis(kPage);
  std::vector<uint8_t> buffer(size_t(kTextImageWidth) * kTextImageHeight * 3 + 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderMessageTextWithWidths(page, buffer, true, true));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 105);
  ResetTextRaster();
}
BENCHMARK(BM_RenderMessagePageWithWidths)->Unit(benchmark::kMicrosecond);

// Clearing the 422,400-byte buffer alone: its share of a page.
void BM_ClearOnly(benchmark::State& state) {
  SetUpFont(800);
  std::string empty;
  std::vector<uint8_t> buffer(size_t(kTextImageWidth) * kTextImageHeight * 3 + 8);
  for (auto _ : state) {
    RenderMessageText(empty, buffer, true);
    benchmark::DoNotOptimize(buffer.data());
  }
  ResetTextRaster();
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
