// The per-frame game logic of the main thread.
#pragma once
#include <cstdint>

// The time-limited choice of SetSelect++: start stamp and limit in ms, the digit shown after the
// limit, flags (1 counting, 2 digit phase).
struct TimedChoice {
  int32_t start = 0;
  int32_t limit = 0;
  int32_t digit = 0;
  int32_t flags = 0;
};
extern TimedChoice gTimedChoice;

// True when it ran to the end; its caller ignores the result.
bool UpdateFrameLogic();
// Ends the running text reveal or caption text effect at once (a click in mode 21).
bool FinishTextReveal();
