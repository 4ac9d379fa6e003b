#include "engine/core/char_slots.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the character part slots are built.
void FreeCharPartBuffers() { PlaceholderCall("FreeCharPartBuffers", 0); }

// Placeholder until the character part slots are built: no slot is drawn.
bool DrawCharSlots() { return PlaceholderCall("DrawCharSlots", 0) != 0; }
