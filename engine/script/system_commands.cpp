#include "engine/script/system_commands.h"

LayerState gModeFlagButton{};
uint8_t gSaveMenuClosed = 0;
