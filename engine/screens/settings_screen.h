// The settings screen.
#pragma once
#include "engine/state/option_parts.h"

// Loads the settings screen of the stored entry; the caller saved gSettingsReturn first.
void OpenOptionScreen();
