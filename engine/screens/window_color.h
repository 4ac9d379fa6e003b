// The colour and opacity of the message window: the current colour that is drawn and stored in the
// settings file.
#pragma once

// At start-up with the colour read from the settings file: current and saved colour = the given one.
void InitWindowColor(int& r, int& g, int& b, int& a);
// The current colour's components (0..255).
int GetWindowColorR();
int GetWindowColorG();
int GetWindowColorB();
// The opacity of the current window colour, 0..255.
int GetWindowAlpha();
// Paints the current colour into the window plate pictures (and the name-plate atlas when loaded).
void FillWindowColor();
// A new current colour and opacity from a script.
void SetWindowColor(int r, int g, int b, int a);
