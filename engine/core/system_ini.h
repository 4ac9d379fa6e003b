// What the engine reads of System.ini: two masked strings (the second is the window class and title,
// whose first bytes key the settings files), the screen size and three character names.
#pragma once
#include <array>

extern std::array<char, 48> gSystemIniString1;  // not used further
extern std::array<char, 48> gSystemIniTitle;
extern int gScreenWidth;
extern int gScreenHeight;
// Replaced by the script command SetInitialize; no screen shows them.
extern std::array<std::array<char, 48>, 3> gCharacterNames;

// False only when System.ini cannot be opened: a damaged file gives what can be read of it (stderr
// says what is wrong). Strings and names keep at most 47 bytes, always terminated. Copies the title
// into gWindowTitle.
bool ReadSystemIni();
int GetScreenWidth();
int GetScreenHeight();
// Key byte n of the settings and flag files: byte n of the title (0 past its end).
char GetTitleByte(int n);

// The globals of this module as before a run.
void ResetSystemIni();
