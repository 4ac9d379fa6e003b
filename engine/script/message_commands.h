// Message window and text commands.
#pragma once
#include <array>
#include <cstdint>

extern uint8_t gNameTemplateLoaded;  // 1 once the name-plate atlas is loaded

// Placeholder until the message window and text commands are built: one page of the message log,
// with only the fields the sound channels read.
struct MessageRecord {
  int32_t pan = 0;  // 0 centre, 1 left, other right
};
// Record 0 is the current page, 1 to 64 the history.
extern std::array<MessageRecord, 70> gBacklog;
