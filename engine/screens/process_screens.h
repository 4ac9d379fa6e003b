// The extra-menu screens.
#pragma once

// Clears the extra-menu records and runs extra-menu entry `entry` of the screen scripts; false when
// data06.odn cannot be opened.
bool LoadProcessScreen(int entry);
// The render thread's compositor of modes 61 and 62.
void ComposeProcessScreen();
