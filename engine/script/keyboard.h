// Keyboard polling and the numbered menu commands.
#pragma once
#include "platform/window.h"

// Carries out a numbered command (40001 log back, 40002 forward, ...); callers ignore the result.
bool HandleMenuCommand(platform::WindowHandle window, int id);
