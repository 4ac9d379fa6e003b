// The engine's entry point and spine: start-up, the message loop with its frame tick, the window
// procedure and shut-down, and the engine's one lock.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/window.h"

// The engine's only lock. The render thread holds it for each whole frame; the main thread holds it
// around every change that a frame must not see half done. Recursive: a locked step may call another.
extern std::recursive_mutex gEngineLock;

extern platform::WindowHandle gMainWindow;
// 1 ends the message loop; archive readers on worker threads may set it.
extern std::atomic<int32_t> gQuitRequested;
extern int32_t gAppActive;  // 1 while the window is active; the loop runs frame ticks only then
// 1 while the render thread composes and presents; read by it without the lock.
extern std::atomic<uint8_t> gRenderEnabled;

struct WindowPlacement {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// The centred windowed position and outer size, restored whenever the window leaves full screen.
extern WindowPlacement gWindowRect;
// Window class name and title (Shift-JIS), copied from System.ini.
extern std::array<char, 100> gWindowTitle;
extern uint8_t gKeyReleased;
extern int32_t gMouseX, gMouseY;  // last polled cursor position in client coordinates
// The processor's feature word; the blenders run only while bit 23 is set. Read by the render thread.
extern std::atomic<uint32_t> gCpuFeatures;

// The program: start-up, message loop and shut-down; returns the exit code (0 normal end or failed
// initialisation, 1 no System.ini or script banks, -1 another instance runs). Starts from clean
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
platform::WindowHandle GetMainWindow();

// The globals of this module as before a run.
void ResetShellState();
