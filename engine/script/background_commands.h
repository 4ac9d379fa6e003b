// Background and screen commands.
#pragma once
#include <cstdint>

extern int32_t gWipeStyle;  // style 1, 2 or 3 of the last band wipe of ChangeBackGround
