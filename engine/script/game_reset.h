// The resets of the engine's state, one table of them by lifetime: the reset for a run, which puts
// every module as the process starts with it; the full game reset (start-up, the command Reset, the
// title return); and the lighter one of the command Release, which keeps the game variables, the
// message log and the automatic modes.
#pragma once

// Every module below the shell as before a run: its threads stopped and joined, its buffers freed, its
// globals as initialised. The reset for a run (engine/app/reset.h) calls it.
void ResetModulesForRun();

// Both leave game mode 7 with gScriptReady set, so the next tick runs the next command.
bool ResetGameState();
bool ResetPresentationState();
