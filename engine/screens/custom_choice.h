// The custom choice screen.
#pragma once

// The render thread's compositor of mode 63.
void ComposeCustomChoiceScreen();
