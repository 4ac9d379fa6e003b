// The message-window layout: places and pictures of the window's buttons, plates and side menu. State
// only: what fills and clears it is in engine/screens/window_layout.h.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/pixel_buffer.h"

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
inline std::array<WindowLayoutItem, 28> gWindowLayout{};
// The records that the engine reaches on their own.
enum WindowLayoutRecord : size_t {
  LayoutIcon = 14,
  LayoutTextOrigin = 15,
  LayoutNameOrigin = 16,
  LayoutSideMenu = 17,
};
// Byte k is 1 when record k belongs to the side menu (shown only while it is open).
inline std::array<uint8_t, 32> gSideMenuMembers{};
// The custom window plate (screen-sized), drawn for layout record 0.
inline PixelBuffer gWindowImage, gWindowMask;
