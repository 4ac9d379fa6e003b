// The mouse in the menus of the screen scripts (title and other menus, flag and counter menus, the
// load menu, the extra menu, the link menus, the buttons of a temp movie) and in the viewer's wait.
// Points are game coordinates; the rows of the screen table call these for their modes.
#pragma once

// Modes 2 and 3: menus whose buttons jump to their scripts.
void MenuHover(int x, int y);
bool MenuClick(int x, int y);
// Modes 2, 3 and 4: record 31 is the way back.
bool MenuRightClick(int x, int y);

// Mode 4: save slots, a plain extra button and page buttons.
void LoadMenuHover(int x, int y);
bool LoadMenuClick(int x, int y);

// Modes 14 to 16: buttons enabled by a flag (14, 16) or by a counter above a threshold (15).
void FlagMenuHover(int x, int y);
bool FlagMenuClick(int x, int y);

// Mode 17: the extra menu, whose items are enabled by their unlock flags.
void ExtraMenuHover(int x, int y);
bool ExtraMenuClick(int x, int y);
bool ExtraMenuRightClick(int x, int y);

// Mode 23: the viewer's click wait.
bool ViewerClick(int x, int y);
bool ViewerRightClick(int x, int y);

// Modes 30 and 32: link menus with cross-shaped buttons.
bool LinkMenuClick(int x, int y);
bool LinkMenuRightClick(int x, int y);

// Modes 40 and 41: the button strip of a temp movie.
void TempMovieHover(int x, int y);
bool TempMovieClick(int x, int y);
