// The one place that knows every screen: the table of screens by game mode. A mode that no row
// owns has no screen: nothing composes it and no input reaches it. The adventure screen's own input
// (text play, choices, the hidden window, the in-window log, the picture view and the waits) stays
// with the mouse and the keyboard; its row only composes.
//
// A screen is one file that owns its state and its handlers; it takes its row (or rows) here. Rows
// are searched in order, the first that holds the mode decides. The start-up and the reset for a run
// register the table with the core (engine/core/screen_registry.h), so the render step composes and
// the mouse hands on its points through it without knowing the screens.
#pragma once
#include <cstdint>

#include "engine/core/screen_registry.h"

// The row that owns the mode, or null.
const ScreenHandlers* ScreenForMode(int32_t mode);
// Offers a key to the screen of the mode; true when it took the key.
bool ScreenTakesKey(int32_t mode, int vk);
// Makes this table the one the core reaches the screens through. Not while the render thread runs.
void RegisterScreenTable();
