// The reset for a run, which puts every module as it is when the process starts. The table of every
// module's resets, with the game-state resets that script commands and the title return call, is
// engine/script/game_reset.h.
#pragma once

// Every module's state as before a run: its threads stopped and joined, its buffers freed, its globals
// as initialised. RunEngine starts with it, so that one process can play a game more than once, and
// every test fixture uses it. A module with state of its own adds its rows to the table of resets.
void ResetEngineForRun();
