// Drawing of the settings screen.
#pragma once

// The render thread's compositor of mode 50.
void RenderOptionScreen();
