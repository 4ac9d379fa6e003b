// The interpreter's position in the active script bank, which the save files, the read marks and the
// movie-script clips use. State only: the banks and the cursor are in engine/script/script_bank.h.
#pragma once
#include <atomic>
#include <cstdint>

inline int32_t gScriptIndex = 0;  // current script of the active bank
// Commands parsed since the start of that script; the render thread resets it when a movie-script
// clip reaches its stop step, so it is atomic.
inline std::atomic<int32_t> gStatementCount{0};
inline int32_t gMessageIndex = 0;  // current page within that script
