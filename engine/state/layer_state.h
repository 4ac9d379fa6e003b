// The record type of the layers and of the other ten-field records that the compositor draws. State
// only: the layer table is in engine/core/layers.h, the step of its effects in
// engine/script/layer_effect_step.h.
#pragma once
#include <cstdint>

#include "engine/state/shared_value.h"

// The main thread writes single fields of a layer record without gEngineLock (a fade's alpha, flags,
// speed) while the render thread composes from them, so every field is a SharedInt32; the passes read
// a record once and work on that copy.
//
// Ten signed 32-bit fields whose meaning each layer fixes; stored as such in save files.
struct LayerState {
  SharedInt32 value0 = 0, value1 = 0, value2 = 0, value3 = 0, value4 = 0, value5 = 0;
  SharedInt32 alpha = 0;
  SharedInt32 image = 0;
  SharedInt32 flags = 0;
  SharedInt32 speed = 0;
};
static_assert(sizeof(LayerState) == 40);
