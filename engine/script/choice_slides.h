// The slides of the choice boxes: the boxes (records 0 to 3 of gScreenObjects) move into place by
// fixed steps per frame tick, then the game waits in a choice mode; after the answer they slide out
// one after another and play goes on.
#pragma once

// One step of the running slide of LayerChoice (its alpha is the kind, its image the box-count code);
// returns a LayerStep value. A kind or box count that no step knows stands the boxes at once.
int StepChoiceSlide();
