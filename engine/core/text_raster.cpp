#include "engine/core/text_raster.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the message text rasteriser is built.
void CreateMessageFont(platform::WindowHandle window) { PlaceholderCall("CreateMessageFont", 0); }

// Placeholder until the message text rasteriser is built.
void DestroyMessageFont() { PlaceholderCall("DestroyMessageFont", 0); }

std::array<int32_t, 10> gTextWaitMarks{};
