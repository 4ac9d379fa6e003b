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

// Placeholder until the full-screen message log is built: there is none.
bool HasBacklogScreen() { return PlaceholderCall("HasBacklogScreen", 0) != 0; }

// Placeholder until the full-screen message log is built.
bool OpenBacklogScreen() { return PlaceholderCall("OpenBacklogScreen", 1) != 0; }

// Placeholder until the full-screen message log is built.
bool BacklogScreenClick(int x, int y) {
  return PlaceholderCall("BacklogScreenClick", 1, std::to_string(x) + "," + std::to_string(y)) != 0;
}
