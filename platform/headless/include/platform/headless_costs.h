// A slow machine for the headless backend, so that a test sees how long the work of one frame tick
// would take: every game file the main thread opens moves the virtual clock on by `ms`, and every
// glyph the engine renders and every costly step it notes (platform/costly_steps.h) on the main
// thread by its `microseconds` (whole milliseconds are charged as they add up). Each newly installed
// headless backend starts with 0 for all of them, which costs nothing.
#pragma once
#include <cstdint>

#include "platform/costly_steps.h"

namespace platform {

void SetHeadlessDiscOpenCost(uint32_t ms);
void SetHeadlessGlyphCost(uint32_t microseconds);
void SetHeadlessStepCost(CostlyStep step, uint32_t microseconds);

// Called by the headless glyph fonts for each glyph rendered.
void ChargeHeadlessGlyph();

}  // namespace platform
