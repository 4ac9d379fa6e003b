#include "engine/screens/backlog_screen.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the full-screen message log is built.
void ComposeBacklogScreen() { PlaceholderCall("ComposeBacklogScreen", 0); }

// Placeholder until the full-screen message log is built.
bool FreeBacklogScreen() { return PlaceholderCall("FreeBacklogScreen", 1) != 0; }
