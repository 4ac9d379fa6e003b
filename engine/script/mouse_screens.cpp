#include "engine/script/mouse_screens.h"

#include <string>

#include "engine/core/placeholder_calls.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/play_state.h"

namespace {
std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
}  // namespace

// Placeholder until mouse input in menus and screens is built: the confirm box alone takes its click.
bool HandleMenuAndScreenLeftClick(int x, int y) {
  if (gGameMode == GameModeConfirm) {
    ConfirmBoxClick(x, y);
    return true;
  }
  return PlaceholderCall("HandleMenuAndScreenLeftClick", 1, Point(x, y)) != 0;
}

// Placeholder until mouse input in menus and screens is built: in the confirm box a right click
// anywhere answers no.
bool HandleMenuAndScreenRightClick(int x, int y) {
  if (gGameMode == GameModeConfirm) {
    ConfirmBoxClick(441, 306);
    return true;
  }
  return PlaceholderCall("HandleMenuAndScreenRightClick", 1, Point(x, y)) != 0;
}

// Placeholder until mouse input in menus and screens is built: the confirm box alone has hover.
bool UpdateMenuAndScreenHover(int x, int y) {
  if (gGameMode == GameModeConfirm) {
    ConfirmBoxMouseMove(x, y);
    return true;
  }
  return PlaceholderCall("UpdateMenuAndScreenHover", 1, Point(x, y)) != 0;
}
