// The records that menus, choices and screens place on the screen, and what every screen does with
// them the same way: one hit test, one highlight, one hover sound, one way in and out of a screen mode.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "engine/core/layers.h"
#include "engine/state/menu_records.h"

// A rectangle of a screen; the hit test includes all four edges (x .. x + width, y .. y + height).
struct ScreenRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
bool Hit(int x, int y, int64_t left, int64_t top, int64_t width, int64_t height);
bool Hit(int x, int y, const ScreenRect& rect);
// The first rectangle under the point in table order, -1 for none.
int FirstHit(std::span<const ScreenRect> rects, int x, int y);

// A hover highlight shows the w x h part of its picture at (sx, sy) on the screen at (x, y), opaque.
// Callers hold gEngineLock: the render thread draws the layer.
void ShowHighlight(LayerState& highlight, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h);
// The hover sound plays once per change of the hovered item: when `item` differs from `lastItem`,
// which then keeps it.
void HoverSoundOnChange(int32_t& lastItem, int32_t item);

// A screen mode entered over the current mode, which `returnMode` keeps (gOverlayReturnMode,
// gReturnMode, a screen's own); leaving goes back to the kept mode and clears it.
void EnterScreenMode(int32_t mode, int32_t& returnMode);
void LeaveScreenMode(int32_t& returnMode);
