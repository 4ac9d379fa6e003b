// The extended character part slots.
#pragma once

void FreeCharPartBuffers();
// Draws the slots and a running change into gFrameBuffer (render thread); false when it drew nothing.
bool DrawCharSlots();
