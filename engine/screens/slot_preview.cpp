#include "engine/screens/slot_preview.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the slot snapshots are built.
void PreviewSlotInfo(int slot, PixelBuffer&, PixelBuffer&) { PlaceholderCall("PreviewSlotInfo", 0, std::to_string(slot)); }
