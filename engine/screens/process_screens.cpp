#include "engine/screens/process_screens.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the extra-menu screens are built.
void ComposeProcessScreen() { PlaceholderCall("ComposeProcessScreen", 0); }
