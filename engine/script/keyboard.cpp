#include "engine/script/keyboard.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until keyboard polling and the menu commands are built.
int32_t gBacklogIndex = 0;

// Placeholder until keyboard polling and the menu commands are built.
bool HandleMenuCommand(platform::WindowHandle window, int id) {
  return PlaceholderCall("HandleMenuCommand", 1, std::to_string(id)) != 0;
}
