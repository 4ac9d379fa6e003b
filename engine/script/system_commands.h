// Mode, menu and system commands.
#pragma once
#include <cstdint>

#include "engine/core/layers.h"
#include "engine/state/system_menu.h"

struct ScriptCommand;

// SetMode (mode): stores any mode it is given and prepares what that mode needs.
int CmdSetMode(const ScriptCommand& c);

// The state of this module as before a run: no mode-flag button, saving and loading allowed.
void ResetSystemCommandsState();
