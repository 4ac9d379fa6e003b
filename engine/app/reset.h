// The game-state resets: the full one (start-up, the command Reset, the title return) and the lighter
// one of the command Release, which keeps the game variables, the message log and the automatic modes;
// and the reset for a run, which puts every module as it is when the process starts.
#pragma once

// Both leave game mode 7 with gScriptReady set, so the next tick runs the next command.
bool ResetGameState();
bool ResetPresentationState();

// Every module's state as before a run: its threads stopped and joined, its buffers freed, its globals
// as initialised. RunEngine starts with it, so that one process can play a game more than once, and
// every test fixture uses it. A module with state of its own adds its reset here.
void ResetEngineForRun();
