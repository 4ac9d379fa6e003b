#include "engine/screens/custom_choice.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholders until the custom choice screen is built.
void ComposeCustomChoiceScreen() { PlaceholderCall("ComposeCustomChoiceScreen", 0); }

bool LoadCustomChoiceScreen(int entry, int picture) {
  return PlaceholderCall("LoadCustomChoiceScreen", 1, std::to_string(entry) + "," + std::to_string(picture)) != 0;
}

void ApplyReadChoiceWindow(int kind, int index, int window) {
  PlaceholderCall("ApplyReadChoiceWindow", 0,
                  std::to_string(kind) + "," + std::to_string(index) + "," + std::to_string(window));
}

bool SetCustomChoiceText(std::string_view text, int window) {
  return PlaceholderCall("SetCustomChoiceText", 1, std::string(text) + "," + std::to_string(window)) != 0;
}
