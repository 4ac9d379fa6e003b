// The background scroll and the rule-mask transitions and fades.
#pragma once
#include "engine/core/frame_buffers.h"

// One step of the background scroll drawn into `frame` (compositor, render thread).
bool StepScrollTransition(PixelBuffer& frame);
// One step of the rule transition of LayerRuleWipe (layer-effect step, under gEngineLock).
bool StepRuleTransition();
// One step of the rule fade of gFadeMask (layer-effect step, under gEngineLock).
bool StepRuleFade();
// Copies the screen-sized incoming picture gTransitionImage into `target`; nothing when either is
// shorter than the screen.
void CopyTransitionInto(PixelBuffer& target);
