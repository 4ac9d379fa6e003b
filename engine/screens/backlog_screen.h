// The full-screen message log.
#pragma once

// The render thread's compositor of mode 60.
void ComposeBacklogScreen();
bool FreeBacklogScreen();
