#include "engine/script/frame_logic.h"

#include "engine/core/layers.h"
#include "engine/core/placeholder_calls.h"

// Placeholder until the per-frame game logic is built: of its steps only the layer-effect step runs
// (the free-parts fade has its own step there).
bool UpdateFrameLogic() {
  const int scripted = PlaceholderCall("UpdateFrameLogic", -1);
  if (scripted >= 0) return scripted != 0;
  if (gActiveLayer != LayerIdFreeParts) UpdateLayerEffect();
  return true;
}

// Placeholder until the per-frame game logic is built.
TimedChoice gTimedChoice{};

// Placeholder until the per-frame game logic is built.
bool FinishTextReveal() { return PlaceholderCall("FinishTextReveal", 1) != 0; }
