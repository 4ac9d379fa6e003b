// The colour and opacity of the message window: the current colour that is drawn and stored in the
// settings file (the values of the settings screen's colour sliders), the colour the player last
// confirmed, and the script's default.
#pragma once
#include "engine/state/option_parts.h"

// The colour records, the current colour's readers (GetWindowColorR, G, B and GetWindowAlpha) and
// InitWindowColor, which the settings file's reader calls, are in engine/state/option_parts.h.

// Paints the current colour into the settings screen's sample, the window plate picture in use and
// the name-plate atlas when loaded; the masks give the shapes, the opacity is the compositor's.
void FillWindowColor();
// The script's colour: while the player has a different colour of their own, only the default
// changes; otherwise current, saved and default colour all become this one.
void SetWindowColor(int r, int g, int b, int a);
// The state of this module as before a run: every colour 0.
void ResetWindowColor();
