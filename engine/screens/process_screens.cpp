#include "engine/screens/process_screens.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the extra-menu screens are built.
void ComposeProcessScreen() { PlaceholderCall("ComposeProcessScreen", 0); }
// Placeholder until the extra-menu screens are built.
bool LoadProcessScreen(int entry) { return PlaceholderCall("LoadProcessScreen", 1, std::to_string(entry)) != 0; }
