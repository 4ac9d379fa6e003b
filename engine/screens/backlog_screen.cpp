#include "engine/screens/backlog_screen.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the full-screen message log is built.
void ComposeBacklogScreen() { PlaceholderCall("ComposeBacklogScreen", 0); }

// Placeholder until the full-screen message log is built.
bool FreeBacklogScreen() { return PlaceholderCall("FreeBacklogScreen", 1) != 0; }

// Placeholder until the full-screen message log is built.
bool InitBacklogScreen(int picture) {
  return PlaceholderCall("InitBacklogScreen", 1, std::to_string(picture)) != 0;
}
