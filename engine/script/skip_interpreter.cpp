#include "engine/script/skip_interpreter.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the skip interpreter is built: every statement stops the loop.
int RunSkipCommand(int unused) { return PlaceholderCall("RunSkipCommand", SkipStepStop); }

// Placeholder until the skip interpreter is built: the cursor stays where it is.
void SkipToEndSkip() { PlaceholderCall("SkipToEndSkip", 0); }
