// The pictures of the sample game's settings screen (data01.odn sprites 40 and 41): its background
// with the labels and the controls' resting looks, and its sheet of lit looks, hover frames, the
// slider knob and the window-colour sample. The places match entry 40 of sample/screens/menus.txt.
#pragma once
#include "sample/tools/canvas.h"

namespace sample {

inline constexpr int kSettingsBackgroundSprite = 40;
inline constexpr int kSettingsSheetSprite = 41;

Canvas DrawSettingsBackground();
Canvas DrawSettingsSheet();

}  // namespace sample
