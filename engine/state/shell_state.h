// The engine's one lock, its window and the flags of the message loop and the render thread, which
// nearly every module reads. State only: the start-up, the loop and their reset are in
// engine/app/shell.h.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/window.h"

// The engine's only lock. The render thread holds it for each whole frame; the main thread holds it
// around every change that a frame must not see half done. Recursive: a locked step may call another.
inline std::recursive_mutex gEngineLock;

inline platform::WindowHandle gMainWindow = platform::kNoWindow;
// 1 ends the message loop; archive readers on worker threads may set it.
inline std::atomic<int32_t> gQuitRequested{0};
inline int32_t gAppActive = 1;  // 1 while the window is active; the loop runs frame ticks only then
// 1 while the render thread composes and presents; read by it without the lock.
inline std::atomic<uint8_t> gRenderEnabled{0};

struct WindowPlacement {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// The centred windowed position and outer size, restored whenever the window leaves full screen.
inline WindowPlacement gWindowRect;
// Window class name and title (Shift-JIS), copied from System.ini.
inline std::array<char, 100> gWindowTitle{};
inline uint8_t gKeyReleased = 0;
inline int32_t gMouseX = 0, gMouseY = 0;  // last polled cursor position in client coordinates
// The processor's feature word; the blenders run only while bit 23 is set. Read by the render thread.
inline std::atomic<uint32_t> gCpuFeatures{0};

inline platform::WindowHandle GetMainWindow() { return gMainWindow; }
