// Message window and text commands.
#pragma once
#include <cstdint>

extern uint8_t gNameTemplateLoaded;  // 1 once the name-plate atlas is loaded

// Clears the voice number and voice character of the current message record (record 0 of the log).
void ClearCurrentVoice();
// Clears all 70 records of the message log.
void ClearBacklog();
