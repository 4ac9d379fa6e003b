#include "engine/core/layers.h"

#include "engine/core/placeholder_calls.h"
#include "engine/script/play_state.h"

std::array<LayerState, 64> gLayers{};
std::array<LayerState, 32> gAuxLayers{};
std::atomic<int32_t> gActiveLayer{0};
int64_t gLayerEffectStart = 0;

// Placeholder until layers and the layer-effect step are built.
bool FinishLayerEffectForSkip() {
  int scripted = PlaceholderCall("FinishLayerEffectForSkip", -1);
  if (scripted >= 0) return scripted != 0;
  if (gActiveLayer == 0) return false;
  // What every kind's end has in common: no effect runs and the script may go on.
  gActiveLayer = 0;
  gScriptReady = 1;
  return true;
}
