// The low-level keyboard hook that keeps the system keys from leaving full screen.
#pragma once
#include "platform/window.h"

bool InstallKeyboardHook(platform::WindowHandle window);
bool RemoveKeyboardHook(platform::WindowHandle window);
void SetKeyLock(int on);
