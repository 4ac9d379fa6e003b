#include "engine/screens/window_color.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the message-window colour is built: an opaque window.
int GetWindowAlpha() { return PlaceholderCall("GetWindowAlpha", 255); }
