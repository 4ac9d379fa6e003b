// Glyph rendering for one message page: 26 x 4 full-width characters, each rendered anew as the
// engine does (it keeps no glyph cache).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/sdl/freetype_glyphs.h"
#include "platform/text.h"

namespace {

const std::string kFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

// 104 characters of ordinary narration: kanji, kana and punctuation.
std::vector<uint16_t> PageCodes() {
  std::string sjis = platform::Utf8ToSjis(
      "雨が上がったばかりの坂道を、僕はゆっくりと登っていった。「おはよう」と声をかけられて振り返ると、"
      "そこには見慣れた制服姿の少女が立っていた。彼女は少し恥ずかしそうに笑い、手に持った傘をくるりと"
      "回してみせたのだ。");
  std::vector<uint16_t> codes;
  for (size_t i = 0; i + 1 < sjis.size(); i += 2)
    codes.push_back(uint16_t(uint8_t(sjis[i]) << 8 | uint8_t(sjis[i + 1])));
  return codes;
}

void BM_RenderPage(benchmark::State& state) {
  auto font = platform::CreateFreeTypeFont({int(state.range(0)), 400, kFace});
  if (!font) {
    state.SkipWithError("no Japanese font");
    return;
  }
  std::vector<uint16_t> codes = PageCodes();
  platform::GlyphBitmap glyph;
  for (auto _ : state) {
    for (uint16_t code : codes) benchmark::DoNotOptimize(font->RenderGlyph(code, glyph));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
  state.counters["chars"] = double(codes.size());
}
BENCHMARK(BM_RenderPage)->Arg(20)->Arg(24)->Unit(benchmark::kMicrosecond);

// The Shift-JIS to Unicode step alone, its share of a page.
void BM_ConvertPageCodes(benchmark::State& state) {
  std::vector<uint16_t> codes = PageCodes();
  for (auto _ : state) {
    for (uint16_t code : codes) benchmark::DoNotOptimize(platform::SjisCodeToUnicode(code));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_ConvertPageCodes)->Unit(benchmark::kMicrosecond);

// Matching the face and opening it, once at start-up.
void BM_CreateFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::CreateFreeTypeFont({24, 400, kFace}));
}
BENCHMARK(BM_CreateFont)->Unit(benchmark::kMillisecond);

}  // namespace
