// The game-state resets: the full one (start-up, the command Reset, the title return) and the lighter
// one of the command Release, which keeps the game variables, the message log and the automatic modes.
#pragma once

// Both leave game mode 7 with gScriptReady set, so the next tick runs the next command.
bool ResetGameState();
bool ResetPresentationState();
