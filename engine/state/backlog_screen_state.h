// The full-screen message log's state: its buffers, the four page slots and the scroll position.
// State only: the screen is in engine/screens/backlog_screen.h.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/pixel_buffer.h"

inline constexpr int kBacklogSlotCount = 4;
// The log shows records 1 to 62 of the message log; the newest shown is 1 to 59.
inline constexpr int32_t kBacklogLastRecord = 62;

// One page of the screen: its colour and glyph coverage (880 x 160) and what its record says.
struct BacklogSlot {
  PixelBuffer colour, glyphs;
  int32_t glyphCount = 0;
  int32_t name = 0;
  int32_t voice = 0;
  int32_t voiceCharacter = 0;
};

struct BacklogHighlight {
  int32_t x = 0, y = 0, sourceX = 0, sourceY = 0, width = 0, height = 0;
  int32_t shown = 0;
};

inline uint8_t gBacklogScreenReady = 0;  // 1 once SetFullLogMode has run
inline PixelBuffer gBacklogSnapshot, gBacklogPicture, gBacklogPictureMask;
inline std::array<BacklogSlot, kBacklogSlotCount> gBacklogSlots{};
inline int32_t gBacklogTop = 1;   // the record in the bottom slot
inline int32_t gBacklogRing = 0;  // the slot that shows gBacklogTop
inline int32_t gBacklogReturnMode = 0;
inline BacklogHighlight gBacklogHighlight{};
