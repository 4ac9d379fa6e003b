#include "engine/screens/settings_drawing.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the settings screen drawing is built.
void RenderOptionScreen() { PlaceholderCall("RenderOptionScreen", 0); }
