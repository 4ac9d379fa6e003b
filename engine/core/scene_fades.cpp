#include "engine/core/scene_fades.h"

#include <string_view>

#include "engine/core/layers.h"
#include "engine/core/placeholder_calls.h"
#include "engine/script/play_state.h"

int32_t gPendingScript = 0;
int32_t gPendingTarget = 0;

namespace {

// What every kind has in common: the overlay rises, and at its end the layer is off and the script
// goes on.
int RiseThenEnd(std::string_view name) {
  PlaceholderCall(name, 0);
  const int32_t id = gActiveLayer;
  if (id <= 0 || id >= int32_t(gLayers.size())) return LayerStepRunning;
  LayerState& layer = gLayers[size_t(id)];
  if (FollowFadeIn(layer)) return LayerStepRunning;
  layer.alpha = 0;
  layer.flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
  return LayerStepDone;
}

int EndAtOnce(std::string_view name) {
  PlaceholderCall(name, 0);
  gActiveLayer = 0;
  gScriptReady = 1;
  return LayerStepRunning;
}

}  // namespace

// Placeholder until full-screen fades and scene changes are built.
int StepScriptJump() { return EndAtOnce("StepScriptJump"); }
// Placeholder until full-screen fades and scene changes are built.
int StepMovieSceneEnd() { return EndAtOnce("StepMovieSceneEnd"); }
// Placeholder until full-screen fades and scene changes are built.
int StepScenePicture() { return RiseThenEnd("StepScenePicture"); }
// Placeholder until full-screen fades and scene changes are built.
int StepSceneClear() { return RiseThenEnd("StepSceneClear"); }
// Placeholder until full-screen fades and scene changes are built.
int StepSceneReveal() { return RiseThenEnd("StepSceneReveal"); }
// Placeholder until full-screen fades and scene changes are built.
int StepSwapPicture() { return RiseThenEnd("StepSwapPicture"); }
// Placeholder until full-screen fades and scene changes are built.
int StepLoadFade() { return RiseThenEnd("StepLoadFade"); }
// Placeholder until full-screen fades and scene changes are built.
int StepTitleReturn() { return RiseThenEnd("StepTitleReturn"); }
