// The time-limited choice of SetSelect++. The compositor draws its marker from it while the main
// thread changes it, so the fields are shared. State only: its steps are in engine/script/frame_logic.h.
#pragma once
#include "engine/state/layer_state.h"

struct TimedChoice {
  SharedInt32 start = 0;  // TimeMs() stamp
  SharedInt32 limit = 0;  // ms
  SharedInt32 digit = 0;  // the digit shown
  SharedInt32 flags = 0;  // 1 counting, 2 digit phase
};
inline TimedChoice gTimedChoice;
