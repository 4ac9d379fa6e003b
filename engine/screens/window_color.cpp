#include "engine/screens/window_color.h"

#include <array>
#include <string>

#include "engine/core/placeholder_calls.h"

namespace {

// An opaque window until a colour is given.
std::array<int, 4> gPlaceholderColor{0, 0, 0, 255};

}  // namespace

// Placeholder until the message-window colour is built: keeps the colour, so that writing the
// settings file stores the player's colour again.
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
// Placeholder until the message-window colour is built: the kept colour's opacity.
int GetWindowAlpha() { return PlaceholderCall("GetWindowAlpha", gPlaceholderColor[3]); }

// Placeholder until the message-window colour is built.
void FillWindowColor() { PlaceholderCall("FillWindowColor", 0); }

// Placeholder until the message-window colour is built: keeps the colour.
void SetWindowColor(int r, int g, int b, int a) {
  PlaceholderCall("SetWindowColor", 0,
                  std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," + std::to_string(a));
  gPlaceholderColor = {r, g, b, a};
}
