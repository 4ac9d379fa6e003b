// The mode passes of a full menu at 800 x 600: 48 screen objects (numbers, pictures and slides), the
// hovered button's highlight with its link counter and roll animation, three playing title
// animations and five frame animations, beside a memcpy of one frame. x_memcpy is the time of the passes over that of the copy.
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "engine/core/adventure_objects.h"
#include "engine/core/animations.h"
#include "engine/core/layers.h"
#include "engine/script/play_state.h"
#include "engine/state/menu_records.h"

namespace {

void SetUpFullMenu() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
  Pattern(gPartsImage, 19);
  Pattern(gPartsMask, 23);
  gGameMode = GameModeMenu;
  gLayers[LayerObjects].flags = LayerEffectShown;
  // Eight rows of six: buttons 96 x 48, a third of them numbers.
  for (int i = 0; i < kScreenObjectCount; ++i) {
    const int x = 16 + (i % 6) * 128, y = 40 + (i / 6) * 64;
    gScreenObjects[size_t(i)] = ScreenObject{.x = x, .y = y, .width = 96, .height = 48, .sourceX = (i % 4) * 96,
                                             .sourceY = 200, .state = i % 3 == 0 ? 2 : 1, .number = i * 21};
    gMenuButtons[size_t(i)] = MenuButton{.x = x, .y = y, .width = 96, .height = 48, .hoverSourceX = 400,
                                         .hoverSourceY = 300, .flags = 1, .target = i};
  }
  LayerState& highlight = gLayers[LayerMenuHighlight];
  SetLayerRect(highlight, 16, 40, 400, 300, 96, 48);
  highlight.flags = LayerEffectShown;
  highlight.speed = 0;
  gLinkItems[0] = LinkItem{.x = 700, .y = 560, .width = 16, .height = 24, .sourceX = 0, .sourceY = 500, .kind = 16,
                           .total = 48, .count = 17};
  LayerState& roll = gLayers[LayerAnimeHover];
  SetLayerRect(roll, 600, 400, 0, 100, 128, 96);
  roll.image = 6;
  roll.speed = 12;
  roll.flags = 1;
  gLayers[LayerObjectAnime].flags = 1;
  for (TitleAnimation& a : gTitleAnimations) {
    a.steps = 4;
    a.pause = 10;
    a.state = 1;
    a.cells = 3;
    a.cellWidth = 64;
    for (int s = 0; s < 4; ++s)
      a.stepTable[size_t(s)] = TitleAnimationStep{.ticks = 20, .x = 100 + 100 * s, .y = 420, .width = 64,
                                                  .height = 64, .sourceX = 0, .sourceY = 400, .dx = 2, .dy = -1};
  }
  gLayers[LayerAnimeBuffer].flags = 1;
  for (int k = 0; k < kFrameAnimationCount; ++k) {
    FrameAnimation& f = gFrameAnimations[size_t(k)];
    f.mode = FrameAnimLoop;
    f.current = k;
    f.frames[size_t(k)].extra = {64 * k, 500, 40 + 150 * k, 20, 64, 64};  // source x, y, x, y, w, h
  }
}

void FullMenuPasses(benchmark::State& state) {
  SetUpFullMenu();
  TimeFrames(state, [] {
    DrawAdventureObjects();
    DrawAdventureHighlights();
    DrawTitleAnimations();
    DrawFrameAnimations();
  });
}

BENCHMARK(MemcpyFrame);
BENCHMARK(FullMenuPasses);

}  // namespace
