// Full-screen fades and scene changes.
#pragma once
#include <cstdint>

extern int32_t gPendingScript;  // the script a fade jumps to
extern int32_t gPendingTarget;  // the slot a fade loads, or the script index after a jump
