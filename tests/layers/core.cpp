// The lowest library of the small layered program that shows the link order's check at work.
#include "tests/layers/shared.h"

int CoreValue() { return Twice(1); }
