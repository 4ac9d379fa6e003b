// Mouse clicks and hover.
#pragma once

// A left click at a point of the window's client area.
bool HandleLeftClick(int x, int y);
bool HandleRightClick(int x, int y);
// Moves the hover highlights for the cursor; once per frame from the per-frame logic.
bool UpdateMouseHover();
