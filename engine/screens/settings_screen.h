// The settings screen (game mode 50): its layout from a screen-script entry, its hover, drags and
// clicks. Every change goes to the settings at once; leaving the screen writes the settings file.
#pragma once
#include "engine/state/option_parts.h"

// SetOptionSetup: keeps the entry of the settings screen.
void SetOptionLayout(int entry);
// True once a script has set up the settings screen (SetOptionSetup).
bool HasOptionLayout();
// Loads the settings screen of the stored entry; the caller saved gSettingsReturn first.
void OpenOptionScreen();
// Builds the screen from entry `entry` of data06.odn; false when the file cannot be read.
bool LoadOptionScreen(int entry);

// The rows of the screen table for mode 50.
void OptionScreenMouseMove(int x, int y);
bool OptionScreenClick(int x, int y);
// A left click just inside the first Return part; nothing without one.
bool OptionScreenRightClick(int x, int y);

// The state of this module as before a run: every part of the screen clear, no entry kept.
void ResetSettingsScreen();
