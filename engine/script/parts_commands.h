// Object parts, free parts and animation commands.
#pragma once
#include "engine/core/frame_buffers.h"

// The object-parts overlay picture, value4 x value5 of LayerObjParts.
extern PixelBuffer gObjPartsImage, gObjPartsMask;
