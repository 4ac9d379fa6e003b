#include "engine/core/char_slots.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the character part slots are built.
void FreeCharPartBuffers() { PlaceholderCall("FreeCharPartBuffers", 0); }
