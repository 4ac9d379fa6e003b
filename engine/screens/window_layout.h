// The message-window layout: places and pictures of the window's buttons, plates and side menu.
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/frame_buffers.h"

struct WindowLayoutItem {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t hoverSourceX = 0, hoverSourceY = 0;  // record 14: ticks per frame and tick counter
  int32_t shown = 0;
  int32_t frame = 0;  // record 14: current frame
  int32_t open = 0;   // record 17: side menu open
  int32_t extra = 0;  // record 14: frame count; 17: draw its picture while open; 19: lock state
};

// 0 window plate, 1 sub plate, 2-12 buttons, 13 chart marker, 14 icon, 15 text origin, 16 name
// origin, 17 side menu, 18 side parts, 19 side-menu lock, 20-27 window parts.
extern std::array<WindowLayoutItem, 28> gWindowLayout;
// The custom window plate (screen-sized), drawn for layout record 0.
extern PixelBuffer gWindowImage, gWindowMask;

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
