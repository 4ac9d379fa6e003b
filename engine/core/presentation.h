// Presentation of the composed frame, the display modes and the desktop measure.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window.h"

extern uint8_t gD3DScaled;  // 1 while the picture is scaled and offset (wide full screen)
extern float gD3DScale;
extern float gD3DPictureWidth, gD3DPictureHeight;
extern float gD3DOffsetX, gD3DOffsetY;
extern std::vector<uint8_t> gD3DStaging;  // the frame as top-down 32-bit pixels
extern int gDesktopWidth, gDesktopHeight;
extern uint8_t gNoWideFullScreen;

// 0 ready; 2 no device could be created.
int InitDirect3D(platform::WindowHandle window, int width, int height, bool windowed);
// Uploads and presents one frame (render thread, under gEngineLock).
bool PresentFrameDirect3D(const std::vector<uint8_t>& frame);
void SetDisplayMode(platform::WindowHandle window, bool windowed, bool scaled, float width, float height);
bool RestoreDirect3DDevice();
void ReleaseDirect3D();
void MeasureDesktop();
bool IsDesktopStandardAspect();
int GetDesktopWidth();
int GetDesktopHeight();
void SaveTopLevelWindowPlacements();
void SaveDesktopState();
