// The game-state resets.
#pragma once

// The full reset: the script runs from the next command in mode 7.
bool ResetGameState();
