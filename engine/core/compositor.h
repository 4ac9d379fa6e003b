// The adventure compositor: one frame of the adventure screen into gFrameBuffer.
#pragma once

// The caller holds gEngineLock.
bool ComposeAdventureFrame();
