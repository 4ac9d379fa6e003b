// Mouse clicks and hover on the adventure screen: text play with the message-window buttons, the
// click wait and the page end, the choices, the hidden window, the in-window log, the picture view
// and the waits of modes 24, 25 and 27. The menus and system screens take the point through their
// rows of the screen table.
#pragma once
#include <cstdint>

extern int32_t gLastHoverItem;  // the item the hover step last highlighted, -1 none
// The real statement count of a MoveAllB wait, put back by the page end (0 none).
extern int32_t gResumeStatementCount;

// Once per frame: polls the cursor into gMouseX/gMouseY and moves the hover highlights of the mode.
bool UpdateMouseHover();
// A left or right click at a point of the window's client area; callers ignore the result.
bool HandleLeftClick(int x, int y);
bool HandleRightClick(int x, int y);

// The message-window buttons over a choice, quick save and quick load first. True when the click
// ends there: a button changed the mode (opened a screen or a box, hid the window).
bool ChoiceWindowButtonsClick(int32_t mode, int x, int y);
// The window-button highlight over a choice screen, while the window's icons are shown.
void HoverChoiceScreenButtons(int x, int y);

// The state of this module before a run.
void ResetMouseState();
