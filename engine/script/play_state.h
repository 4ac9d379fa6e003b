// The game mode and the play-state flags, and their reset.
#pragma once
#include "engine/state/play_state.h"

// The values before any reset has run (mode 0, every flag clear); for a fresh engine run.
void ResetPlayState();
