// The skip interpreter of the Ctrl fast-forward: a smaller interpreter over the same statements that
// carries each command of its subset out in its final state at once, and the run to EndSkip at the
// end of a movie-script scene.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Results of RunSkipCommand: 0 or 1 go on with the next command (the loop does not tell them apart).
inline constexpr int32_t SkipStepGoOn = 0;
inline constexpr int32_t SkipStepGoOnShown = 1;
inline constexpr int32_t SkipStepStop = 16;

// One statement in its final state at once; the caller holds gEngineLock. The argument is not used.
// At the bank's end the loop stops.
int RunSkipCommand(int unused);

// The frame tick's fast-forward: under gEngineLock, skip mode off, RunSkipCommand until it stops or
// the tick's time (kTickTimeBudgetMs) or statement budget (kStatementBudget, as the main
// interpreter's) is spent: a script that jumps to itself with no stop in between, or one whose
// statements each take long, goes on in the next tick, so the window keeps answering. A background
// that a later statement of the same loop replaces is never decoded.
void RunSkipLoop();

// Runs the script forward to the ';' of the next EndSkip, applying only SetTitle, SetFlag, SetOmake,
// GetFlag and LoadScript; without an EndSkip (or in a LoadScript loop that never reaches one) the
// cursor ends at the bank's end. Returns true.
bool SkipToEndSkip();
