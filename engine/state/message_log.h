// The message log: the records of the pages shown, the one the window shows while the player browses
// them, and the current page's cells. State only: the commands that fill the log are in
// engine/script/message_commands.h, the browsing in engine/script/keyboard.h.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/shared_value.h"

// One page of the message log, 2,588 bytes in the save files.
struct MessageRecord {
  int32_t name = 0;            // name-plate cell of the speaker, 0 none
  int32_t voice = 0;           // voice entry, 0 none
  int32_t voiceCharacter = 0;  // index of the voice's on-flag among the voices of gSoundOn
  int32_t pan = 0;             // 0 centre, 1 left, other right
  int32_t se = 0;
  int32_t seState = 0;
  std::array<uint8_t, 3> colour{};  // blue, green, red
  std::array<char, 512> text{};     // Shift-JIS with the page codes, zero-terminated
  uint8_t perCharLayout = 0;            // 1: the two tables below are filled for this page
  std::array<int32_t, 256> charX{};     // advance widths, then x offsets, of each glyph
  std::array<int32_t, 256> charLine{};  // line number of each glyph
};

inline uint8_t gNameTemplateLoaded = 0;  // 1 once the name-plate atlas is loaded
inline uint8_t gMessagePerCharMode = 0;  // 1 while the current page keeps per-glyph tables
// Record 0 the current page, 1 to 64 the history (newest first), 65 a choice's saved name (name,
// and 1 in voice while it is pending), 66 a saved copy of the live page.
inline std::array<MessageRecord, 70> gBacklog{};
// The current page as two-byte cells, 27 to a line, for the line-break skip of the text reveal.
inline std::array<char, 512> gMessageCells{};

// The glyphs of a page that the reveal shows; the rest is rendered but never revealed.
inline constexpr int kMaxRevealGlyphs = 78;

// The record of gBacklog shown in the message window while browsing the log; 0 is the live page (in
// the choice modes record 1), 63 the oldest that can be shown. A choice sets it without gEngineLock
// while the render thread draws the record it names.
inline SharedInt32 gBacklogIndex = 0;
