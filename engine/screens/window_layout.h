// The message-window layout: its clearing, the built-in layout, the script's layouts and the side menu.
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/state/window_layout.h"

// Clears records 0 to 15 and the side-menu members.
bool ClearWindowLayout();
// Clears the records first to last (inclusive) of the message-window layout gWindowLayout.
void ClearWindowLayoutRecords(int first, int last);
// Clears records 0 to 15 and fills the built-in 800 x 600 layout.
void SetDefaultWindowLayout();
// Clears records 0 to 15 and runs window-layout entry `entry` of the screen scripts; false when
// data06.odn cannot be opened.
bool LoadWindowLayout(int entry);
// Opens or closes the side menu for the point; false when no side menu is defined.
bool UpdateSideMenu(int x, int y);
// The names of the layout keywords of the window buttons and of the side menu's members.
std::vector<std::string_view> WindowButtonKeywordNames();

// The state of this module as before a run: every record clear, no custom window plate.
void ResetWindowLayout();
