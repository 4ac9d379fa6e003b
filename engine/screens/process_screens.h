// The extra-menu screens of SetModeEx (modes 61 and 62): items that jump, play a track, turn a page
// or replay a scene, each with its highlight, hot areas, now-playing look and preview, over the
// background with static pictures from the parts sheet.
#pragma once

// Clears the screen's records and runs extra-menu entry `entry` of the screen scripts; false only
// when data06.odn cannot be opened.
bool LoadProcessScreen(int entry);
// The render thread's compositor of modes 61 and 62.
void ComposeProcessScreen();
// Mode 61: hover and left click (under gEngineLock); true when an item is under the point.
bool ProcessScreenMouseMove(int x, int y);
bool ProcessScreenClick(int x, int y);

void ResetProcessScreenState();
