#include "engine/core/char_slots.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the character part slots are built.
void FreeCharPartBuffers() { PlaceholderCall("FreeCharPartBuffers", 0); }

// Placeholder until the character part slots are built: no slot is drawn.
bool DrawCharSlots() { return PlaceholderCall("DrawCharSlots", 0) != 0; }

// Placeholder until the character part slots are built.
void RestartSlot0PartTimer() { PlaceholderCall("RestartSlot0PartTimer", 0); }

// Placeholder until the character part slots are built.
void CommitStagingCharSlot(int slot) { PlaceholderCall("CommitStagingCharSlot", 0, std::to_string(slot)); }

// Placeholder until the character part slots are built.
void ResetCharSlotTimer(int slot) { PlaceholderCall("ResetCharSlotTimer", 0, std::to_string(slot)); }
