// The date and time of a save slot, shown beside its thumbnail while a load menu hovers the slot.
#pragma once
#include "engine/core/frame_buffers.h"

// Reads the slot's thumbnail into gScreenPartsImage and renders its date and time into the text
// buffers; LayerText's value5 takes the glyph count.
void PreviewSlotInfo(int slot, PixelBuffer& textImage, PixelBuffer& textAlpha);
