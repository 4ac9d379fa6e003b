// The per-tick step of the running timed effect and its finish at once for a click or a skip: the
// game flow drives both, on the layer records of engine/core/layers.h.
#pragma once
#include <cstdint>

// Results of UpdateLayerEffect.
enum LayerStep : int32_t {
  LayerStepIdle = 0,     // no effect
  LayerStepRunning = 1,  // the per-frame logic goes on
  LayerStepDone = 2,     // the per-frame logic stops for this tick
};

// One step of the running effect; called once per frame tick by the per-frame logic.
int UpdateLayerEffect();
// Jumps the running effect to its end for a click; false when no effect runs.
bool FinishLayerEffect();
// Jumps the running effect to its end for skipping and the effects-off setting; false when no effect runs.
bool FinishLayerEffectForSkip();
