#include "engine/core/choice_slides.h"

#include "engine/core/layers.h"
#include "engine/core/placeholder_calls.h"

// Placeholder until choice-box slides are built: the boxes stand at once.
int StepChoiceSlide() {
  PlaceholderCall("StepChoiceSlide", 0);
  gLayers[LayerChoice].flags = 1;
  gActiveLayer = 0;
  return LayerStepRunning;
}
