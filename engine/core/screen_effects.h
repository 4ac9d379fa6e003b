// Screen shake, the negative picture and the character motions.
#pragma once
#include <cstdint>

// The quake phase drawn in the last frame; the next frame never repeats it.
extern int32_t gLastQuakePhase;

// Post-processes gFrameBuffer after every other pass of the adventure compositor (render thread,
// under gEngineLock).
bool ApplyScreenEffect();
// One step of the three character motion slots (main thread, under gEngineLock).
bool StepCharEffects();
// The state of this module as before a run.
void ResetScreenEffectState();
