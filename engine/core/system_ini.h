// What the engine reads of System.ini: the window class and title and the screen size.
#pragma once
#include <array>

extern std::array<char, 48> gSystemIniTitle;
extern int gScreenWidth;
extern int gScreenHeight;

// False only when System.ini cannot be opened. Copies the title into gWindowTitle.
bool ReadSystemIni();
int GetScreenWidth();
int GetScreenHeight();
