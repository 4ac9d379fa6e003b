// The slides of the choice boxes.
#pragma once

// One step of the running slide of LayerChoice; returns a LayerStep value.
int StepChoiceSlide();
