#include "engine/screens/window_color.h"

#include <array>
#include <string>

#include "engine/core/placeholder_calls.h"

namespace {

std::array<int, 4> gPlaceholderColor{};

}  // namespace

// Placeholder until the message-window colour is built: keeps the colour, so that writing the
// settings file stores the player's colour again instead of zeros.
void InitWindowColor(int& r, int& g, int& b, int& a) {
  PlaceholderCall("InitWindowColor", 0,
                  std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," + std::to_string(a));
  gPlaceholderColor = {r, g, b, a};
}

// Placeholder until the message-window colour is built.
int GetWindowColorR() { return gPlaceholderColor[0]; }
// Placeholder until the message-window colour is built.
int GetWindowColorG() { return gPlaceholderColor[1]; }
// Placeholder until the message-window colour is built.
int GetWindowColorB() { return gPlaceholderColor[2]; }
// Placeholder until the message-window colour is built.
int GetWindowAlpha() { return gPlaceholderColor[3]; }
