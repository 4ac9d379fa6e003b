// Mode, menu and system commands.
#pragma once
#include <cstdint>

#include "engine/core/layers.h"

// The mode-flag button of the message window, a record of the layer layout.
extern LayerState gModeFlagButton;
extern uint8_t gSaveMenuClosed;  // 1 while saving and loading are refused
