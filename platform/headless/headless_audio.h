// The headless audio device as the headless backend drives it: no output, the mixer moved on by
// the virtual clock at 44.1 frames a millisecond.
#pragma once
#include <cstdint>

namespace platform {

// A fresh backend starts with the device closed and available, keeping no output.
void ResetHeadlessAudio();
// Mixes up to the virtual time `nowMs`; called whenever the virtual clock moves.
void AdvanceHeadlessAudio(uint32_t nowMs);

}  // namespace platform
