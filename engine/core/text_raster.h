// The message text rasteriser and its font.
#pragma once
#include "platform/window.h"

void CreateMessageFont(platform::WindowHandle window);
void DestroyMessageFont();
