// The parts of the settings screen, whose colour sliders hold the current message-window colour that
// the compositor draws with, and the saved and default colours. State only: the screen is in
// engine/screens/settings_screen.h, the colour's changes in engine/screens/window_color.h.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/state/shared_value.h"

// One part of the settings screen: a rectangle in game-screen pixels (hit inclusively), the two
// looks of it in the screen's parts sheet, its kind and its value.
// The settings screen writes single fields without gEngineLock (a slider's value, the voice panel's
// choice) while the render thread draws them; the hover highlight, whose fields go together, is
// written under the lock.
struct OptionPart {
  SharedInt32 x = 0, y = 0, w = 0, h = 0;
  SharedInt32 sourceAX = 0, sourceAY = 0, sourceBX = 0, sourceBY = 0;
  SharedInt32 flags = 0, value = 0;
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

// R, G, B, A, each 0..255.
using WindowColor = std::array<int, 4>;
// The colour the player last confirmed and the script's default; their changes are in
// engine/screens/window_color.h.
inline WindowColor gSavedWindowColor{};
inline WindowColor gDefaultWindowColor{};

// At start-up with the colour read from the settings file: current and saved colour = the given one,
// each component kept to a byte (the file may be damaged).
inline void InitWindowColor(int& r, int& g, int& b, int& a) {
  const WindowColor c{std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), std::clamp(a, 0, 255)};
  for (int i = 0; i < 4; ++i) gOptionParts[size_t(kOptionColourSliders + i)].value = c[size_t(i)];
  gSavedWindowColor = c;
}

// The rest of the settings screen's records (same layout). Pop-ups: record n is shown while part n
// is hovered. Voice select: 0-19 the character buttons of the voice panel, 20 the all-characters
// button. Voice steps: the panel's volume steps. Full parts: 0 the wide and 1 the normal full-screen
// button, 254 their hover highlight; their pop-ups in gOptionSubPopUps.
inline std::array<OptionPart, 256> gOptionPopUps{};
inline std::array<OptionPart, 30> gOptionVoiceSelect{};
inline std::array<OptionPart, 10> gOptionVoiceSteps{};
inline std::array<OptionPart, 256> gOptionFullParts{};
inline std::array<OptionPart, 256> gOptionSubPopUps{};

inline constexpr int kOptionHelp = 230;
inline constexpr int kOptionDefault = 240;
inline constexpr int kOptionVoiceParts = 242;
inline constexpr int kOptionVoiceBase = 243;
inline constexpr int kOptionVoiceRoll = 244;
inline constexpr int kOptionHighlight = 254;
inline constexpr int kOptionVoiceAll = 20;

// The screen-script entry of the settings screen (SetOptionSetup) and whether one was given.
struct OptionLayout {
  int32_t entry = 0;
  bool set = false;
};
inline OptionLayout gOptionLayout;
// What plays when the SE level changes, and per character 0-20 when its voice level or the panel's
// choice changes.
inline int32_t gOptionSePreview = 0;
inline std::array<int32_t, 21> gOptionVoicePreview{};
// The colour slider a click grabbed (-1 none), and what a drag with the left button held is bound
// to: 0 nothing, 1 music, 2 sound effects, 3 + ch the voice of character ch, 250-253 a slider.
inline int32_t gOptionDragRecord = -1;
inline int32_t gOptionDragLock = 0;
