// The viewer of a replayed section.
#pragma once

// A wheel turn away from the player in the viewer; true when it moved the script.
bool StepViewBack();
// A wheel turn toward the player in the viewer.
void StepViewForward();
