// The skip interpreter of the Ctrl fast-forward.
#pragma once
#include <cstdint>

// Results of RunSkipCommand: 0 or 1 go on with the next command.
inline constexpr int32_t SkipStepStop = 16;

// One statement in its final state at once; the caller holds gEngineLock.
int RunSkipCommand(int unused);

// Moves the script cursor just past the next EndSkip command, running what lies between in its final
// state; the caller holds gEngineLock.
void SkipToEndSkip();
