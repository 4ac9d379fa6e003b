// The settings screen.
#pragma once
#include "engine/state/option_parts.h"

// Loads the settings screen of the stored entry; the caller saved gSettingsReturn first.
void OpenOptionScreen();
// True once a script has set up the settings screen (SetOptionSetup).
bool HasOptionLayout();

// The state of this module as before a run: every part of the screen clear.
void ResetSettingsScreen();
