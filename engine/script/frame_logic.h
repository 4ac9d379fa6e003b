// The per-frame game logic of the main thread.
#pragma once

// True when it ran to the end; its caller ignores the result.
bool UpdateFrameLogic();
