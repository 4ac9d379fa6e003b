// The custom choice screen of SetSelectCst (mode 63): up to four choices as picture windows over the
// game screen, with their texts, read and hover looks and clickable areas, from a choice entry of the
// screen scripts. Choices are numbered 1 to 4.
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
// The text of choice window `window` (1 to 4), cut to 99 bytes on a character boundary.
bool SetCustomChoiceText(std::string_view text, int window);
// Mode 63: hover (after the side menu) and left click, under gEngineLock. True.
bool CustomChoiceMouseMove(int x, int y);
bool CustomChoiceClick(int x, int y);

void ResetCustomChoiceState();
