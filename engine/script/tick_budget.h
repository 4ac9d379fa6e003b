// The time one frame tick's script loop may take: a loop that runs many statements in one tick (the
// Ctrl fast-forward, the skip-mode run of the interpreter) stops for the tick once it is spent and
// goes on in the next, so statements that do real work (a picture decoded per statement) cannot
// freeze the window for seconds. The statement budget stays as the second bound.
#pragma once
#include <cstdint>

#include "platform/clock.h"

// Well inside one frame, yet long enough for a page's worth of statements.
inline constexpr uint32_t kTickTimeBudgetMs = 8;

class TickTimeBudget {
 public:
  TickTimeBudget() : start_(platform::TimeMs()) {}
  // The counter wraps; the unsigned difference is the elapsed time all the same.
  bool Spent() const { return platform::TimeMs() - start_ >= kTickTimeBudgetMs; }

 private:
  uint32_t start_;
};
