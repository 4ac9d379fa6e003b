// The save and load screens.
#pragma once

// The render thread's compositor of modes 51, 52 and every unnamed mode above 50.
void ComposeSaveScreen();
void FreeSaveSystem();
// The data06.odn entries of the save and the load screen (SetSaveSysSetup).
int GetSaveScreenEntry();
int GetLoadScreenEntry();
// Runs screen entry `entry`, opened from game mode `mode`; false when data06.odn cannot be read.
bool OpenSaveScreen(int entry, int mode);
