// The full-screen message log.
#pragma once

// The render thread's compositor of mode 60.
void ComposeBacklogScreen();
bool FreeBacklogScreen();
// True once SetFullLogMode has set up the full-screen log.
bool HasBacklogScreen();
// Opens the full-screen log from the current mode; false in a mode it does not open from.
bool OpenBacklogScreen();
// A left click on the full-screen log (mode 60).
bool BacklogScreenClick(int x, int y);
