#include "engine/script/viewer_mode.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the viewer mode is built.
bool StepViewBack() { return PlaceholderCall("StepViewBack", 0) != 0; }

// Placeholder until the viewer mode is built.
void StepViewForward() { PlaceholderCall("StepViewForward", 0); }

// Placeholder until the viewer mode is built.
void AdvanceViewStep() { PlaceholderCall("AdvanceViewStep", 0); }
