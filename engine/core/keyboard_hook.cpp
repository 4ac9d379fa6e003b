#include "engine/core/keyboard_hook.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the keyboard hook is built.
bool InstallKeyboardHook(platform::WindowHandle window) { return PlaceholderCall("InstallKeyboardHook", 1) != 0; }

// Placeholder until the keyboard hook is built.
bool RemoveKeyboardHook(platform::WindowHandle window) { return PlaceholderCall("RemoveKeyboardHook", 1) != 0; }

// Placeholder until the keyboard hook is built.
void SetKeyLock(int on) { PlaceholderCall("SetKeyLock", 0, std::to_string(on)); }
