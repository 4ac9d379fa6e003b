// The parts of the settings screen, whose colour sliders hold the current message-window colour that
// the compositor draws with. State only: the screen is in engine/screens/settings_screen.h, the colour's
// changes in engine/screens/window_color.h.
#pragma once
#include <array>
#include <cstdint>

// One part of the settings screen: a rectangle in game-screen pixels (hit inclusively), the two
// looks of it in the screen's parts sheet, its kind and its value.
struct OptionPart {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t sourceAX = 0, sourceAY = 0, sourceBX = 0, sourceBY = 0;
  int32_t flags = 0, value = 0;
};
static_assert(sizeof(OptionPart) == 40);

// 0-199 the numbered parts; 230 help; 240 Default; 241 the window-colour sample; 242-244 the voice
// panel; 250-253 the colour sliders R, G, B, A (their values are the current window colour); 254
// the hover highlight.
inline std::array<OptionPart, 256> gOptionParts{};
inline constexpr int kOptionWindowSample = 241;
inline constexpr int kOptionColourSliders = 250;

// The current window colour's components (0..255) and its opacity.
inline int GetWindowColorR() { return gOptionParts[kOptionColourSliders].value; }
inline int GetWindowColorG() { return gOptionParts[kOptionColourSliders + 1].value; }
inline int GetWindowColorB() { return gOptionParts[kOptionColourSliders + 2].value; }
inline int GetWindowAlpha() { return gOptionParts[kOptionColourSliders + 3].value; }
