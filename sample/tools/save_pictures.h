// The pictures of the save and load screens: their backgrounds (Data00.odn) and their button sheet
// (data01.odn), with the slot rows, the preview frame, the buttons and the slot digits.
#pragma once
#include "sample/tools/canvas.h"

namespace sample {

// The background of the save screen (`load` false) or the load screen.
Canvas DrawSaveScreen(bool load);
// The background of the title's load menu: the six slot rows and the quick-save row below them, the
// preview frame and the back button.
Canvas DrawLoadMenuScreen();
// The sheet the screens draw their looks from: the lit slot bar at (240, 520), 440 x 31; the lit
// buttons at (0, 0) (back) and (0, 40) (switch), 96 x 32; the digits 0 to 9 at (640 + 16 d, 584); for
// the title's load menu the lit row at (400, 0), 435 x 20, and the labels' colour at (416, 552).
Canvas DrawSaveSheet();

}  // namespace sample
