// The slides of the choice boxes: the boxes (records 0 to 3 of gScreenObjects) move into place by
// fixed steps per frame tick, then the game waits in a choice mode; after the answer they slide out
// one after another and play goes on.
#pragma once

#include <cstdint>

// The kinds of slide (LayerChoice's alpha). A choice command stands its boxes still (0) or brings them
// in as 1 to 4; the slide out and the single box's unroll and slide out follow.
enum SlideKind : int32_t {
  SlideStill = 0,
  SlideSplit = 1,
  SlideUnroll = 2,
  SlideDrop = 3,
  SlideFromSides = 4,
  SlideOut = 5,
  SlideSingleUnroll = 32,
  SlideSingleOut = 33,
};

// One step of the running slide of LayerChoice (its alpha is the kind, its image the box-count code);
// returns a LayerStep value. A kind or box count that no step knows stands the boxes at once.
int StepChoiceSlide();
