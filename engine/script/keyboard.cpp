#include "engine/script/keyboard.h"

#include <string>

#include "engine/core/placeholder_calls.h"

int32_t gChoiceKeyCursor = 0;

// Placeholder until keyboard polling and the menu commands are built.
int32_t gBacklogIndex = 0;

// Placeholder until keyboard polling and the menu commands are built.
bool HandleMenuCommand(platform::WindowHandle window, int id) {
  return PlaceholderCall("HandleMenuCommand", 1, std::to_string(id)) != 0;
}

// Placeholder until keyboard polling and the menu commands are built.
void ClearSettingsReturn() { PlaceholderCall("ClearSettingsReturn", 0); }

// Placeholder until keyboard polling and the menu commands are built.
void AdvanceAsClick() { PlaceholderCall("AdvanceAsClick", 0); }

// Placeholder until keyboard polling and the menu commands are built.
void ReplayBacklogVoice() { PlaceholderCall("ReplayBacklogVoice", 0); }

// Placeholder until keyboard polling and the menu commands are built.
int SetBacklogIndex(int n) {
  PlaceholderCall("SetBacklogIndex", 0, std::to_string(n));
  gBacklogIndex = n;
  return n;
}

// Placeholder until keyboard polling and the menu commands are built.
void ResetBacklogIndex() {
  PlaceholderCall("ResetBacklogIndex", 0);
  gBacklogIndex = 0;
}
