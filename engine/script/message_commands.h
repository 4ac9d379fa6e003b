// Message window and text commands.
#pragma once
#include <array>
#include <cstdint>

extern uint8_t gNameTemplateLoaded;  // 1 once the name-plate atlas is loaded

// One page of the message log. Placeholder until the message window and text commands are built:
// only the fields that the sound channels and the text rasteriser use.
struct MessageRecord {
  int32_t pan = 0;                      // 0 centre, 1 left, other right
  std::array<int32_t, 256> charX{};     // advance widths, then x offsets, of each glyph
  std::array<int32_t, 256> charLine{};  // line number of each glyph
};

// Record 0 is the current page, 1 to 64 the history, newest first.
extern std::array<MessageRecord, 70> gBacklog;
