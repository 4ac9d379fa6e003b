#include "engine/script/parts_commands.h"

PixelBuffer gObjPartsImage, gObjPartsMask;
