// The choice boxes of the parts sheet: the box, the box of an item already taken, the lit look the
// hovered box wears, the colour of the box captions and the count-down of a timed choice.
#pragma once
#include "sample/tools/canvas.h"

namespace sample {

// Draws them into the parts sheet at the places the engine reads them from.
void DrawChoiceParts(Canvas& sheet);

// The count-down of a timed box choice: its bar, the picture that blinks on it, the mark of a step
// left and the band shown once the time has run out; and the marker of a timed choice of text rows,
// whose cells lie across the bar's rows. All at the sheet's places the engine cuts them from.
void DrawCountdownParts(Canvas& sheet);

}  // namespace sample
