// The custom choice screen.
#pragma once
#include <string_view>

// The render thread's compositor of mode 63.
void ComposeCustomChoiceScreen();
// Loads the choice picture `picture` and runs choice entry `entry` of the screen scripts; false only
// when data06.odn cannot be opened.
bool LoadCustomChoiceScreen(int entry, int picture);
// Choice window `window` (1 to 4) takes its already-read look when the flag that kind and index name
// is set.
void ApplyReadChoiceWindow(int kind, int index, int window);
// The text of choice window `window` (1 to 4).
bool SetCustomChoiceText(std::string_view text, int window);
