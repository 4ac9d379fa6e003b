// The engine's entry point and spine: start-up, the message loop with its frame tick, the window
// procedure and shut-down; the engine's one lock and the loop's flags are in engine/state/shell_state.h.
#pragma once
#include <cstdint>

#include "engine/state/shell_state.h"
#include "platform/window.h"

// The program: start-up, message loop and shut-down; returns the exit code (0 normal end or failed
// initialisation, 1 no System.ini or script banks, or no window, -1 another instance runs). Starts from clean
// globals of its own module, so it may run more than once in a process.
int RunEngine();

intptr_t MainWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// One frame of main-thread work; paced to one every 33 ms.
void RunFrameTick();
// Runs the script interpreter for this frame.
void RunScriptStep();
bool InitEngine(platform::WindowHandle window);
void ShutdownEngine(platform::WindowHandle window);
// False (after its warning box) when the engine was started from the installation disc.
bool RefuseStartFromInstallDisc();
void ProbeCpuFeatures();

// The globals of this module as before a run.
void ResetShellState();
