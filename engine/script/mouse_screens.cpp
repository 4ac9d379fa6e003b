#include "engine/script/mouse_screens.h"

#include <string>

#include "engine/core/placeholder_calls.h"

namespace {
std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
}  // namespace

// Placeholder until mouse input in menus and screens is built.
bool HandleMenuAndScreenLeftClick(int x, int y) {
  return PlaceholderCall("HandleMenuAndScreenLeftClick", 1, Point(x, y)) != 0;
}

// Placeholder until mouse input in menus and screens is built.
bool HandleMenuAndScreenRightClick(int x, int y) {
  return PlaceholderCall("HandleMenuAndScreenRightClick", 1, Point(x, y)) != 0;
}

// Placeholder until mouse input in menus and screens is built.
bool UpdateMenuAndScreenHover(int x, int y) {
  return PlaceholderCall("UpdateMenuAndScreenHover", 1, Point(x, y)) != 0;
}
