// A slow disc for the headless backend: every game file the main thread opens moves the virtual clock
// on by `ms`, so a test sees how long the work of one frame tick would take. Each newly installed
// headless backend starts with 0, which costs nothing.
#pragma once
#include <cstdint>

namespace platform {

void SetHeadlessDiscOpenCost(uint32_t ms);

}  // namespace platform
