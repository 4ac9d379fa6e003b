// Message window and text commands.
#pragma once
#include <array>
#include <cstdint>

// One page of the message log, 2,588 bytes in the save files. Placeholder until the message window
// and text commands are built: the fields that the rasteriser, the layer-effect step and the
// compositor use.
struct MessageRecord {
  int32_t name = 0;            // name-plate cell of the speaker, 0 none
  int32_t voice = 0;           // voice entry, 0 none
  int32_t voiceCharacter = 0;
  int32_t pan = 0;
  int32_t se = 0;
  int32_t seState = 0;
  std::array<uint8_t, 3> colour{};
  std::array<char, 512> text{};
  uint8_t perCharLayout = 0;            // 1: the two tables below are filled for this page
  std::array<int32_t, 256> charX{};     // advance widths, then x offsets, of each glyph
  std::array<int32_t, 256> charLine{};  // line number of each glyph
};

extern uint8_t gNameTemplateLoaded;  // 1 once the name-plate atlas is loaded
// Record 0 the current page, 1 to 64 the history (newest first), 65 and 66 saved copies.
extern std::array<MessageRecord, 70> gBacklog;
// The current page as two-byte cells, for the line-break skip of the text reveal.
extern std::array<char, 512> gMessageCells;

// Clears the voice number and voice character of the current message record (record 0 of the log).
void ClearCurrentVoice();
