#include "engine/screens/save_screens.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the save and load screens are built.
void ComposeSaveScreen() { PlaceholderCall("ComposeSaveScreen", 0); }

// Placeholder until the save and load screens are built.
void FreeSaveSystem() { PlaceholderCall("FreeSaveSystem", 0); }

// Placeholder until the save and load screens are built.
int GetSaveScreenEntry() { return PlaceholderCall("GetSaveScreenEntry", 0); }

// Placeholder until the save and load screens are built.
int GetLoadScreenEntry() { return PlaceholderCall("GetLoadScreenEntry", 0); }

// Placeholder until the save and load screens are built: nothing is drawn; the caller sets the mode.
bool OpenSaveScreen(int entry, int mode) {
  return PlaceholderCall("OpenSaveScreen", 1, std::to_string(entry) + "," + std::to_string(mode)) != 0;
}
