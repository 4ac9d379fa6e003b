#include "engine/core/screen_effects.h"

#include "engine/core/layers.h"
#include "engine/core/placeholder_calls.h"
#include "engine/script/play_state.h"

// Placeholder until screen shake and character effects are built: the frame stays as composed.
bool ApplyScreenEffect() {
  PlaceholderCall("ApplyScreenEffect", 1);
  return true;
}

// Placeholder until screen shake and character effects are built: the motions end at once, so a
// script that waits for them goes on.
bool StepCharEffects() {
  PlaceholderCall("StepCharEffects", 1);
  for (LayerState& motion : gCharMotions) motion.flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
  return true;
}
