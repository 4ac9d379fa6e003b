#include "engine/screens/save_file.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the save files are built: nothing is written, and the result is the test's.
bool SaveGameToFile(const char* path) { return PlaceholderCall("SaveGameToFile", 1, path) != 0; }
