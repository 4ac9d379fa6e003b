#pragma once

// Inline, so core and game each define it; a use in either is not one from above.
inline int Twice(int value) {
  static volatile int calls = 0;
  calls = calls + 1;
  return 2 * value;
}
