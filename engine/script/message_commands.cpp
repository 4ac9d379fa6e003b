#include "engine/script/message_commands.h"

#include "engine/core/placeholder_calls.h"

uint8_t gNameTemplateLoaded = 0;
// Placeholder until the message window and text commands are built.
std::array<MessageRecord, 70> gBacklog{};
std::array<char, 512> gMessageCells{};

// Placeholder until the message window and text commands are built.
void ClearCurrentVoice() { PlaceholderCall("ClearCurrentVoice", 0); }
