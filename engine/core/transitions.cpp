#include "engine/core/transitions.h"

#include <algorithm>

#include "engine/core/layers.h"
#include "engine/core/placeholder_calls.h"
#include "engine/script/play_state.h"

namespace {

void CopyTransitionInto(PixelBuffer& target) {
  const size_t bytes = size_t(gFrameWidth) * size_t(gFrameHeight) * 3;
  if (target.size() >= bytes && gTransitionImage.size() >= bytes)
    std::copy_n(gTransitionImage.begin(), bytes, target.begin());
}

}  // namespace

// Placeholder until scroll and rule-mask transitions are built: the scroll shows the incoming
// picture at once and reports itself done.
bool StepScrollTransition(PixelBuffer& frame) {
  PlaceholderCall("StepScrollTransition", 1);
  CopyTransitionInto(frame);
  gLayers[LayerBackgroundChange].alpha = 0;
  return true;
}

// Placeholder until scroll and rule-mask transitions are built: the transition ends at once.
bool StepRuleTransition() {
  PlaceholderCall("StepRuleTransition", 1);
  CopyTransitionInto(gBackgroundImage);
  gLayers[LayerRuleWipe].flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
  return true;
}

// Placeholder until scroll and rule-mask transitions are built: a fade-out covers the screen and a
// fade-in uncovers it at once.
bool StepRuleFade() {
  PlaceholderCall("StepRuleFade", 1);
  const bool fadeOut = (gFadeMask.flags & (0x2 | 0x4 | 0x8)) != 0;
  gFadeKind = fadeOut ? 1 : 0;
  gFadeAlpha = fadeOut ? 255 : 0;
  if (!fadeOut) gLayers[LayerFade].image = 0;
  gFadeMask.flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
  return true;
}
