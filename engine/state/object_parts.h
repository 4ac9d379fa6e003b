// The pictures of the object parts and the free parts, which the parts commands load and the
// compositor draws. State only: the commands are in engine/script/parts_commands.h.
#pragma once
#include "engine/state/pixel_buffer.h"

// The object-parts overlay picture, value4 x value5 of LayerObjParts.
inline PixelBuffer gObjPartsImage, gObjPartsMask;
// The free-parts picture and mask, value4 x value5 of gFreeParts (CreateFreePartsSpace).
inline PixelBuffer gFreePartsImage, gFreePartsMask;
