// The message text rasteriser and its font.
#pragma once
#include <array>
#include <cstdint>

#include "platform/window.h"

void CreateMessageFont(platform::WindowHandle window);
void DestroyMessageFont();
// Positions of the click-wait marks of the current page, in order; 0 ends the list.
extern std::array<int32_t, 10> gTextWaitMarks;
