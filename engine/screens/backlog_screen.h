// The full-screen message log.
#pragma once

// The render thread's compositor of mode 60.
void ComposeBacklogScreen();
bool FreeBacklogScreen();
// Enables the full-screen log on the sprite picture `picture` (the command SetFullLogMode).
bool InitBacklogScreen(int picture);
