// The colour and opacity of the message window.
#pragma once

// The opacity of the current window colour, 0..255.
int GetWindowAlpha();
