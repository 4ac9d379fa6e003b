// Mode, menu and system commands.
#pragma once
#include "engine/core/layers.h"

// The mode-flag button of the message window: value0..5 x, y, source x, source y, width, height;
// `alpha`; `flags` 1 = defined; `speed` its state (0 or 30).
extern LayerState gModeFlagButton;
