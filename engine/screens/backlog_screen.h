// The full-screen message log.
#pragma once

// The render thread's compositor of mode 60.
void ComposeBacklogScreen();
bool FreeBacklogScreen();
// Enables the full-screen log on the sprite picture `picture` (the command SetFullLogMode).
bool InitBacklogScreen(int picture);
// True once SetFullLogMode has set up the full-screen log.
bool HasBacklogScreen();
// Opens the full-screen log from the current mode; false in a mode it does not open from.
bool OpenBacklogScreen();
// A left click on the full-screen log (mode 60).
bool BacklogScreenClick(int x, int y);
