// The reset for a run, which puts every module as it is when the process starts. The game-state
// resets that script commands and the title return call are engine/script/game_reset.h.
#pragma once

// Every module's state as before a run: its threads stopped and joined, its buffers freed, its globals
// as initialised. RunEngine starts with it, so that one process can play a game more than once, and
// every test fixture uses it. A module with state of its own adds its reset here.
void ResetEngineForRun();
