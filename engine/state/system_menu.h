// The mode-flag button of the message window and the lock on saving and loading, which the system
// commands set and the compositor, the mouse and the screens read. State only: the commands are in
// engine/script/system_commands.h.
#pragma once
#include <cstdint>

#include "engine/state/layer_state.h"

// The mode-flag button of the message window: value0..5 x, y, source x, source y, width, height;
// `alpha`; `flags` 1 = defined; `speed` its state (0 or 30).
inline LayerState gModeFlagButton{};
inline uint8_t gSaveMenuClosed = 0;  // 1 while saving and loading are refused
