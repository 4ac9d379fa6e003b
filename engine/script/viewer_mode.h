// The viewer of a replayed section.
#pragma once

// A wheel turn away from the player in the viewer; true when it moved the script.
bool StepViewBack();
// A wheel turn toward the player in the viewer.
void StepViewForward();
// The click that ends a page of the viewer moves it one step on.
void AdvanceViewStep();
