#include "engine/script/background_commands.h"

int32_t gWipeStyle = 0;
uint8_t gScreenLayerOn = 0;
