#include "engine/screens/settings_screen.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the settings screen is built: nothing is loaded; the caller sets the mode.
void OpenOptionScreen() { PlaceholderCall("OpenOptionScreen", 0); }

// Placeholder until the settings screen is built.
bool HasOptionLayout() { return PlaceholderCall("HasOptionLayout", 0) != 0; }

void ResetSettingsScreen() { gOptionParts = {}; }
