/*
 * Shared screen helpers that keep no state of their own: the last hovered item and the mode to
 * return to belong to the caller and are passed by reference.
 */
#include "engine/screens/screen_objects.h"

#include "engine/media/audio.h"
#include "engine/script/play_state.h"

bool Hit(int x, int y, int64_t left, int64_t top, int64_t width, int64_t height) {
  // The 64-bit sums cannot overflow for a ScreenRect's 32-bit fields.
  return x >= left && x <= left + width && y >= top && y <= top + height;
}

bool Hit(int x, int y, const ScreenRect& rect) { return Hit(x, y, rect.x, rect.y, rect.width, rect.height); }

int FirstHit(std::span<const ScreenRect> rects, int x, int y) {
  for (size_t i = 0; i < rects.size(); ++i)
    if (Hit(x, y, rects[i])) return int(i);
  return -1;
}

void ShowHighlight(LayerState& highlight, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  SetLayerRect(highlight, x, y, sx, sy, w, h);
  highlight.alpha = 255;
  highlight.flags = LayerEffectShown;
}

void HoverSoundOnChange(int32_t& lastItem, int32_t item) {
  if (item == lastItem) return;
  PlaySoundByKind(SoundKindHoverSound, 7);
  lastItem = item;
}

void EnterScreenMode(int32_t mode, int32_t& returnMode) {
  // Holds one mode only: entering again with the same `returnMode` overwrites the first.
  returnMode = gGameMode;
  gGameMode = mode;
}

void LeaveScreenMode(int32_t& returnMode) {
  gGameMode = returnMode;
  returnMode = 0;
}
