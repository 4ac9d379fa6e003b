// The per-frame animation steps at 800 x 600: an Anime slot's step in the compositor, which decodes
// its frame's sprite from data01.odn at every composed frame, and a raw frame animation's read of a
// frame from the raw store. Each is reported against a memcpy of a frame (x_memcpy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/frame_timing.h"
#include "engine/core/animations.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/picture_archive.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/raw_frames.h"

namespace {

constexpr int kW = 800, kH = 600;
namespace fs = std::filesystem;

// A character-like sprite: transparent at the sides, a varied figure in the middle.
odnkit::RgbaImage Figure(uint8_t shade) {
  odnkit::RgbaImage image{kW, kH, {}};
  uint32_t seed = 11;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245 + 12345;
      const bool inside = x > 250 && x < 550;
      const uint8_t v = uint8_t(seed >> 24);
      if (inside)
        image.pixels.insert(image.pixels.end(), {uint8_t(v / 4 + shade), uint8_t(y / 3), uint8_t(x / 4), 255});
      else
        image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
    }
  return image;
}

struct Game {
  fs::path folder = fs::temp_directory_path() / ("pim-anim-bench-" + std::to_string(::getpid()));
  Game() {
    platform::InstallHeadless();
    fs::create_directories(folder);
    odnkit::OdnArchiveWriter sprites(odnkit::OdnOffsetMode::kAbsolute);
    for (int n = 0; n < 2; ++n) sprites.AddEntry(odnkit::EncodeOdnPicture(Figure(uint8_t(n * 9)), odnkit::OdnPictureKind::kSprite).value());
    sprites.WriteFile(folder / "data01.odn");
    std::vector<odnkit::RgbaImage> frames = {Figure(1), Figure(2)};
    odnkit::WriteRawFramesFile(folder / "data05.odn", frames);
    platform::SetGameFolder(folder);
    ResetSystemIni();
    gMainWindow = 1;
    gOptionBackground.assign(LargeImageBytes(kW, kH), 0);
    gTransitionMask.assign(LargeImageBytes(kW, kH), 0);
    gCharImage0.assign(ScreenImageBytes(kW, kH), 0);
    gCharMask0.assign(ScreenImageBytes(kW, kH), 0);
  }
  ~Game() {
    ClearAnimeSlots();
    ClearFrameAnimations();
    ResetPictureArchives();
    ResetFrameBuffers();
    fs::remove_all(folder);
  }
};

void BM_AnimeSlotStep(benchmark::State& state) {
  Game game;
  ClearAnimeSlots();
  for (int f = 0; f < 2; ++f) DefineAnimeFrame(0, {f, f, 1, {0, 0, 0, 0, kW, kH}});
  SetAnimeFrameCount(2, 0);
  LayerState record{};
  record.flags = 0x4000;
  if (!LoadSpriteImage(1, gCharImage0, gCharMask0, kW, kH)) state.SkipWithError("the sprite did not load");
  const auto step = [&] {
    TickAnime(record, 0, gCharImage0, gCharMask0);
    benchmark::ClobberMemory();
  };
  for (auto _ : state) step();
  state.counters["x_memcpy"] = TimesMemcpy(step, size_t(kW) * kH * 3);
}
BENCHMARK(BM_AnimeSlotStep)->Unit(benchmark::kMillisecond);

void BM_RawFrameAnimationStep(benchmark::State& state) {
  Game game;
  ClearFrameAnimations();
  FrameAnimation& a = gFrameAnimations[0];
  a.mode = FrameAnimRawLoop;
  a.lastFrame = 2;
  a.frames[1].rawFrame = 1;
  const auto step = [&] {
    TickFrameAnimations();  // delay 0: every call reads a frame
    benchmark::ClobberMemory();
  };
  for (auto _ : state) step();
  state.counters["x_memcpy"] = TimesMemcpy(step, size_t(kW) * kH * 3);
}
BENCHMARK(BM_RawFrameAnimationStep)->Unit(benchmark::kMillisecond);

}  // namespace
