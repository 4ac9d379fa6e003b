// The extra-menu screen and the custom choice screen as the render thread composes them every frame
// in modes 61 and 63: the background, sixteen pictures, the now-playing look, the highlight and a
// preview; the adventure frame with four choice windows, a hover window and their texts. Beside a
// memcpy of one frame (x_memcpy).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_frames.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/process_screens.h"
#include "engine/script/play_state.h"
#include "engine/state/extra_screens.h"
#include "engine/state/object_parts.h"

namespace {

void SetUpScreens() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallBlendingFrameScreen();
  Pattern(gBackgroundImage, 3);
  Pattern(gPartsImage, 5);
  Pattern(gPartsMask, 7);
  Pattern(gTransitionMask, 11);
  gLayers[LayerBackground].alpha = 255;
  gBackgroundMode = LayerEffectShown;
  for (int k = 0; k < kSpritePartCount; ++k) gSpriteParts[size_t(k)] = PictureRect{1, 40 * k, 30 * k, 240, 40, 0, 40 * k};
  gSoundModeDisplay = PictureRect{1, 232, 210, 40, 40, 480, 0};
  gProcessHover = PictureRect{1, 280, 210, 240, 40, 240, 40};
  CreateFreePartsSpace(200, 152);
  Pattern(gFreePartsImage, 13);
  Pattern(gFreePartsMask, 17);
  gScreenProcesses[0].rollKind = kRollFile;
  gScreenProcesses[0].roll = PictureRect{1, 120, 200, 200, 150, 0, 0};
  gProcessHoverIndex = 0;
  gChoiceImage.assign(ScreenImageBytes(800, 600), 0);
  gChoiceMask.assign(ScreenImageBytes(800, 600), 0);
  Pattern(gChoiceImage, 19);
  Pattern(gChoiceMask, 23);
  for (int i = 1; i <= kCustomChoices; ++i) {
    gChoiceWindows[size_t(i)] = ChoiceWindow{240, 100 + 70 * i, 320, 48, 0, 0, 1, 0};
    gChoiceTextOrigins[size_t(i)] = {264, 108 + 70 * i};
    SetCustomChoiceText(std::string(40, 'a'), i);
  }
  gChoiceHover = ChoiceHover{240, 170, 320, 48, 0, 60, 1, 1};
}

void ComposeExtraMenuFrame(benchmark::State& state) {
  SetUpScreens();
  gGameMode = GameModeProcessMenu;
  TimeFrames(state, [] { ComposeProcessScreen(); });
}

void ComposeCustomChoiceFrame(benchmark::State& state) {
  SetUpScreens();
  gGameMode = GameModeCustomChoice;
  TimeFrames(state, [] { ComposeCustomChoiceScreen(); });
}

BENCHMARK(MemcpyFrame);
BENCHMARK(ComposeExtraMenuFrame);
BENCHMARK(ComposeCustomChoiceFrame);

}  // namespace
