#include "engine/script/mouse.h"

#include <string>

#include "engine/core/placeholder_calls.h"

namespace {
std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
}  // namespace

// Placeholder until mouse clicks are built.
bool HandleLeftClick(int x, int y) { return PlaceholderCall("HandleLeftClick", 1, Point(x, y)) != 0; }

// Placeholder until mouse clicks are built.
bool HandleRightClick(int x, int y) { return PlaceholderCall("HandleRightClick", 1, Point(x, y)) != 0; }

// Placeholder until mouse hover is built.
bool UpdateMouseHover() { return PlaceholderCall("UpdateMouseHover", 1) != 0; }
