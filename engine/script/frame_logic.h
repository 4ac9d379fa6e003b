// The per-frame game logic of the main thread: input polls, the layer-effect step and everything that
// moves by time outside it (slideshow, captions, count-downs, chart and character fades, auto mode,
// movie waits, timed choices); the choice timers that the compositor advances per frame are in
// engine/core/adventure_objects.h.
#pragma once
#include <cstdint>

#include "engine/core/layers.h"
#include "engine/state/timed_choice.h"

// The steps-left value of the count-down at which its tick sound last played.
extern int32_t gLastCountdownTick;

// Boxes of the box choice modes: 2 to 4 in modes 9 to 11 and 33 to 35, 0 in every other mode.
int ChoiceBoxCount(int mode);

// Runs every tick before the script step; false when it stopped early. Its caller ignores the result.
bool UpdateFrameLogic();
// The time-driven presentation outside the layer-effect step. Returns true.
bool UpdateTimedEffects();
// The count-down ran out: the timeout branch, the expired mark and, for sliding boxes, the slide-out.
// False, changing nothing, while the game is not in a box choice mode (a screen opened over the
// choice): the expiry waits until the choice is back.
bool ExpireCountdownChoice();
// A click in mode 21 ends the running text reveal or caption text effect at once. Returns true.
bool FinishTextReveal();
// One step of a fade-in (flags bit 2) or fade-out (bit 4) on the record. Returns true.
bool StepLayerFade(LayerState& layer);
bool UpdateFreePartsFade();
void SetLastCountdownTick(int n);

// The state of this module as before a run.
void ResetFrameLogicState();
