#include "engine/screens/custom_choice.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the custom choice screen is built.
void ComposeCustomChoiceScreen() { PlaceholderCall("ComposeCustomChoiceScreen", 0); }
