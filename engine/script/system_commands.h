// Mode, menu and system commands.
#pragma once
#include <cstdint>

#include "engine/core/layers.h"

struct ScriptCommand;

// The mode-flag button of the message window: value0..5 x, y, source x, source y, width, height;
// `alpha`; `flags` 1 = defined; `speed` its state (0 or 30).
extern LayerState gModeFlagButton;
extern uint8_t gSaveMenuClosed;  // 1 while saving and loading are refused

// SetMode (mode): stores any mode it is given and prepares what that mode needs.
int CmdSetMode(const ScriptCommand& c);
