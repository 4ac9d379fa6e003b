#include "engine/screens/screen_script.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the screen scripts are built.
bool RunMenuScript(int entry, int animationSlot) {
  return PlaceholderCall("RunMenuScript", 1, std::to_string(entry) + "," + std::to_string(animationSlot)) != 0;
}
