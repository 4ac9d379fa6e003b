// Screen scripts: the statement language of data06.odn that builds menus and screens.
#pragma once

// Runs menu entry `entry` of data06.odn to its end; the animation slot receives its frame statements.
// False only when data06.odn cannot be opened.
bool RunMenuScript(int entry, int animationSlot);
