// Keyboard polling and the numbered menu commands.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The record of gBacklog shown in the message window while browsing the log; 0 is the live page.
extern int32_t gBacklogIndex;

// Carries out a numbered command (40001 log back, 40002 forward, ...); callers ignore the result.
bool HandleMenuCommand(platform::WindowHandle window, int id);

extern int32_t gChoiceKeyCursor;  // the choice item under the keyboard cursor, -1 for none
// Clears what the settings screen restores when it closes (gSettingsReturn).
void ClearSettingsReturn();

// A left click at game point (0, 0), where no button lies (the picture's left edge in the scaled full
// screen): the page advances as if clicked.
void AdvanceAsClick();
// Replays the voice of the record at gBacklogIndex.
void ReplayBacklogVoice();
int SetBacklogIndex(int n);
void ResetBacklogIndex();
