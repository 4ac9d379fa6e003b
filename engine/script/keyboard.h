// Keyboard polling and the numbered menu commands.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The record of gBacklog shown in the message window while browsing the log; 0 is the live page.
extern int32_t gBacklogIndex;

// Carries out a numbered command (40001 log back, 40002 forward, ...); callers ignore the result.
bool HandleMenuCommand(platform::WindowHandle window, int id);
