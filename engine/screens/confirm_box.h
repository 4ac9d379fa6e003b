// The yes/no confirm box of every question the engine asks.
#pragma once
#include <cstdint>

extern int32_t gConfirmAction;  // the ConfirmAction that yes carries out; 0 none
extern int32_t gConfirmArg;

void InitConfirmBox();
void FreeConfirmBox();
// Opens a box for the action; ignored in mode 53, and while a box is already open.
void OpenConfirmBox(int action, int argument);
// Puts the cursor on the yes (0) or the no (1) button (Left and Right keys).
void MoveCursorToConfirmButton(int which);
// The render thread's compositor of mode 70.
void ComposeConfirmBox();
