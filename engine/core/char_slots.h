// The extended character part slots.
#pragma once

void FreeCharPartBuffers();
// Draws the slots and a running change into gFrameBuffer (render thread); false when it drew nothing.
bool DrawCharSlots();
// Restarts the part timer of slot 0 when its change asked for it (per-frame logic).
void RestartSlot0PartTimer();
// Copies the staged pictures over the buffers of slot 0, 1 or 2 at the end of a change.
void CommitStagingCharSlot(int slot);
// Restarts the blink timer of the slot.
void ResetCharSlotTimer(int slot);
