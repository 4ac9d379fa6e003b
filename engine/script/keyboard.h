// Keyboard polling and the numbered menu commands.
#pragma once
#include <cstdint>

#include "platform/window.h"

// Carries out a numbered command (40001 log back, 40002 forward, ...); callers ignore the result.
bool HandleMenuCommand(platform::WindowHandle window, int id);
// The record of gBacklog that the message window shows while the log is browsed; 0 the live page.
extern int32_t gBacklogIndex;
