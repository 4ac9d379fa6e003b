#include "engine/core/animations.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the frame animations are built.
void ClearFrameAnimations() { PlaceholderCall("ClearFrameAnimations", 0); }
