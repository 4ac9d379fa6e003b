#include "engine/screens/save_file.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the save files are built: nothing is written, and the result is the test's.
bool SaveGameToFile(const char* path) { return PlaceholderCall("SaveGameToFile", 1, path) != 0; }

// Placeholder until the save files are built: nothing is read, and the result is the test's.
bool LoadGameFromSlot(int slot) { return PlaceholderCall("LoadGameFromSlot", 0, std::to_string(slot)) != 0; }
// Placeholder until the save files are built: nothing is read, and the result is the test's.
bool LoadGameFromFile(const char* path) { return PlaceholderCall("LoadGameFromFile", 0, path) != 0; }
