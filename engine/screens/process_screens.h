// The extra-menu screens.
#pragma once

// The render thread's compositor of modes 61 and 62.
void ComposeProcessScreen();
