#include "engine/core/presentation.h"

#include <string>

#include "engine/core/frame_buffers.h"
#include "engine/core/placeholder_calls.h"
#include "engine/core/shell.h"
#include "platform/desktop.h"
#include "platform/present.h"

uint8_t gD3DScaled = 0;
float gD3DScale = 1.0f;
float gD3DPictureWidth = 800.0f, gD3DPictureHeight = 600.0f;
float gD3DOffsetX = 0.0f, gD3DOffsetY = 0.0f;
std::vector<uint8_t> gD3DStaging;
int gDesktopWidth = 0, gDesktopHeight = 0;
uint8_t gNoWideFullScreen = 1;

namespace {

void ResetPictureState() {
  gD3DScaled = 0;
  gD3DScale = 1.0f;
  gD3DPictureWidth = 800.0f;
  gD3DPictureHeight = 600.0f;
  gD3DOffsetX = 0.0f;
  gD3DOffsetY = 0.0f;
}

}  // namespace

// Placeholder until presentation is built: a windowed device of the platform.
int InitDirect3D(platform::WindowHandle window, int width, int height, bool windowed) {
  PlaceholderCall("InitDirect3D", 0);
  ReleaseDirect3D();
  ResetPictureState();
  return platform::CreatePresentDevice(window, {width, height, windowed, 0}) ? 0 : 2;
}

// Placeholder until presentation is built: the frame converted to top-down 32-bit pixels and handed over.
bool PresentFrameDirect3D(const std::vector<uint8_t>& frame) {
  PlaceholderCall("PresentFrameDirect3D", 1);
  // Devices are made on the main thread (window activation): the real backend's video calls must
  // stay there, and this runs on the render thread.
  if (!platform::HasPresentDevice()) return true;
  const int w = gFrameWidth, h = gFrameHeight;
  if (w <= 0 || h <= 0 || frame.size() < size_t(w) * size_t(h) * 3) return false;
  gD3DStaging.resize(size_t(w) * size_t(h) * 4);
  for (int r = 0; r < h; ++r) {
    const uint8_t* src = frame.data() + size_t(h - 1 - r) * size_t(w) * 3;
    uint8_t* dst = gD3DStaging.data() + size_t(r) * size_t(w) * 4;
    for (int c = 0; c < w; ++c) {
      dst[4 * c] = src[3 * c];
      dst[4 * c + 1] = src[3 * c + 1];
      dst[4 * c + 2] = src[3 * c + 2];
      dst[4 * c + 3] = 255;
    }
  }
  platform::PresentRequest request;
  request.frame = {gD3DStaging.data(), w, h, w * 4};
  request.scale = gD3DScale;
  request.offsetX = gD3DOffsetX;
  request.offsetY = gD3DOffsetY;
  request.smooth = gD3DScaled != 0;
  if (platform::Present(request) == platform::PresentStatus::DeviceLost) RestoreDirect3DDevice();
  return true;
}

// Placeholder until presentation is built: the device reset to the mode, with the scaled picture state.
void SetDisplayMode(platform::WindowHandle window, bool windowed, bool scaled, float width, float height) {
  PlaceholderCall("SetDisplayMode", 0,
                  std::string(windowed ? "windowed " : scaled ? "scaled " : "full ") +
                      std::to_string(int(width)) + "x" + std::to_string(int(height)));
  if (windowed) {
    ResetPictureState();
  } else if (scaled) {
    gD3DScale = height / gD3DPictureHeight;
    gD3DPictureHeight = height;
    gD3DPictureWidth = float(int(gD3DPictureWidth * gD3DScale));
    gD3DOffsetX = (width - gD3DPictureWidth) * 0.5f;
    gD3DScaled = 1;
  }
  platform::ResetPresentDevice({int(width), int(height), windowed, windowed ? 0 : 60});
}

// Placeholder until presentation is built: makes the device when there is none.
bool RestoreDirect3DDevice() {
  PlaceholderCall("RestoreDirect3DDevice", 1);
  if (platform::HasPresentDevice()) return true;
  platform::ShowWindow(GetMainWindow(), platform::ShowCommand::Show);
  return platform::CreatePresentDevice(GetMainWindow(), {800, 600, true, 0});
}

// Placeholder until presentation is built.
void ReleaseDirect3D() {
  PlaceholderCall("ReleaseDirect3D", 0);
  platform::ReleasePresentDevice();
  gD3DStaging = {};
}

// Placeholder until presentation is built: the desktop size and whether its aspect is a standard one.
void MeasureDesktop() {
  PlaceholderCall("MeasureDesktop", 0);
  platform::DesktopSize d = platform::GetDesktopSize();
  gDesktopWidth = d.width;
  gDesktopHeight = d.height;
  gNoWideFullScreen = (d.width / 4 == d.height / 3) || (d.width / 5 == d.height / 4);
}

bool IsDesktopStandardAspect() { return gNoWideFullScreen != 0; }
int GetDesktopWidth() { return gDesktopWidth; }
int GetDesktopHeight() { return gDesktopHeight; }

// Placeholder until presentation is built: no other windows are recorded.
void SaveTopLevelWindowPlacements() { PlaceholderCall("SaveTopLevelWindowPlacements", 0); }

// Placeholder until presentation is built.
void SaveDesktopState() { PlaceholderCall("SaveDesktopState", 0); }
