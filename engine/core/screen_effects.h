// Screen shake, the negative picture and the character motions.
#pragma once

// Post-processes gFrameBuffer after every other pass of the adventure compositor (render thread,
// under gEngineLock).
bool ApplyScreenEffect();
// One step of the three character motion slots (main thread, under gEngineLock).
bool StepCharEffects();
