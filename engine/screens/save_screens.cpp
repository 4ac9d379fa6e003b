#include "engine/screens/save_screens.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the save and load screens are built.
void ComposeSaveScreen() { PlaceholderCall("ComposeSaveScreen", 0); }

// Placeholder until the save and load screens are built.
void FreeSaveSystem() { PlaceholderCall("FreeSaveSystem", 0); }
