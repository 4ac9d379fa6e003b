#include "engine/script/system_commands.h"

LayerState gModeFlagButton{};
