// Presentation of composed frames: a device that the engine creates, resets and presents through,
// standing in for the original's 3D device. The render thread presents; everything else of this
// service runs on the main thread.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace platform {

// A top-down 32-bit picture: bytes blue, green, red, alpha; rows `pitch` bytes apart.
struct Picture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// One frame for the display: the frame picture drawn at `offset` with `scale`, then optionally a
// movie picture over it (its top-left srcWidth x srcHeight, placed at movieX, movieY on the display,
// scaled the same way, or stretched to movieDstWidth x movieDstHeight of the display when they are set).
struct PresentRequest {
  Picture frame;
  // The rows of `frame` (top-down) that differ from the frame presented before this one; the others
  // are the same, so a display that keeps that frame may take just these. All rows by default.
  int changedRowFirst = 0;
  int changedRowCount = -1;
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  bool smooth = false;  // filtered scaling
  Picture movie;        // movie.pixels null: no movie
  int movieSrcWidth = 0;
  int movieSrcHeight = 0;
  float movieX = 0.0f;
  float movieY = 0.0f;
  float movieDstWidth = 0.0f;  // 0: the source size times the scale
  float movieDstHeight = 0.0f;
};

struct DisplaySettings {
  int width = 800;
  int height = 600;
  bool windowed = true;
  int refreshHz = 0;
};

enum class PresentStatus { Ok, DeviceLost, DeviceNotReset };

bool CreatePresentDevice(WindowHandle window, const DisplaySettings& settings);
void ReleasePresentDevice();
bool HasPresentDevice();
// Hands one finished frame to the display; the pixels are copied before it returns.
PresentStatus Present(const PresentRequest& request);
// Shows the last presented frame again (a present with no new contents).
PresentStatus PresentAgain();
// Main thread: sleeps `ms` and shows each frame handed over meanwhile as soon as it comes, so that the
// display keeps the render thread's pace and the showing is counted in the waiting tick's time.
void SleepPresenting(uint32_t ms);
PresentStatus TestCooperativeLevel();
// Applies new display settings to the device: size, windowed or full screen.
bool ResetPresentDevice(const DisplaySettings& settings);
// 1 while the raster is outside the vertical blank, 0 inside it, -1 when it cannot be read.
int RasterOutsideVerticalBlank();

}  // namespace platform
