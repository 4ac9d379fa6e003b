// The choice boxes of the parts sheet: the box, the box of an item already taken, the lit look the
// hovered box wears and the colour of the box captions.
#pragma once
#include "sample/tools/canvas.h"

namespace sample {

// Draws them into the parts sheet at the places the engine reads them from.
void DrawChoiceParts(Canvas& sheet);

}  // namespace sample
