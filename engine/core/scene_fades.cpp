#include "engine/core/scene_fades.h"

int32_t gPendingScript = 0;
int32_t gPendingTarget = 0;
