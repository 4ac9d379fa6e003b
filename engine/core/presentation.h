// Presentation of the composed frame through the platform's present device, the display modes
// (windowed, full screen, and the scaled wide full screen), recovery of a lost device, and the
// mapping between window and game coordinates.
#pragma once
#include <cstdint>
#include <span>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "platform/present.h"
#include "platform/window.h"

// A texture of the device: top-down 32-bit pixels (blue, green, red, alpha), width x 4 bytes a row.
// The movie texture is filled by the movie's own thread, which holds `mutex` while it writes.
struct Texture {
  std::mutex mutex;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

extern platform::DisplaySettings gPresentParams;  // back buffer size, windowed flag, refresh rate
// 800 x 600, or 1024 x 1024 holding the frame in its top-left corner when 800 x 600 cannot be made.
extern Texture gScreenTexture;
// 512 x 256 whose top-left 320 x 240 is the movie picture; the full-screen movie makes it 800 x 600
// (CreateFullMovieTexture), so the texture the movie fills is always the one that is drawn.
extern Texture gMovieTexture;
// The part of the small movie's texture that the presenter draws, from its top-left corner.
constexpr int kSmallMoviePictureWidth = 320, kSmallMoviePictureHeight = 240;
// The window movie's picture: its frames as the movie gives them, shown stretched to the placed
// rectangle (game coordinates) while `shown`. The view is guarded by the texture's mutex.
struct WindowMovieView {
  int x = 0, y = 0, width = 0, height = 0;
  int frameWidth = 0, frameHeight = 0;  // of the last frame copied in
  bool shown = false;
};
extern Texture gWindowMovieTexture;
extern WindowMovieView gWindowMovieView;
extern uint8_t gD3DSprite;  // 1 while the sprite that draws the textures exists
extern std::vector<uint8_t> gD3DStaging;  // the frame converted to top-down 32-bit pixels
extern uint8_t gD3DScaled;  // 1 while the picture is scaled and offset (wide full screen)
extern float gD3DScale;
extern float gD3DPictureWidth, gD3DPictureHeight;
extern float gD3DOffsetX, gD3DOffsetY;
extern int gDesktopWidth, gDesktopHeight;
// 1 when the wide full screen is not offered: a desktop of standard aspect, or no 800 x 600 texture.
extern uint8_t gNoWideFullScreen;
// Test seam: a device that makes only textures whose sides are powers of two.
extern bool gTexturesPowerOfTwoOnly;

// 0 ready; 2 no device could be created. Also allocates the staging frame and resets the picture.
int InitDirect3D(platform::WindowHandle window, int width, int height, bool windowed);
// Converts gFrameWidth x gFrameHeight pixels of the bottom-up frame and presents them with the
// movie texture when a movie plays (render thread, under gEngineLock). A frame the display already
// shows, at the same place and without a movie, is not presented again. False when the frame is
// smaller than its size or no screen texture holds it. `mayDiffer`, when given, holds every row in
// which the frame can differ from that of the last call, which spares comparing the others.
bool PresentFrameDirect3D(std::span<const uint8_t> frame, std::optional<FrameRows> mayDiffer = std::nullopt);
// The rows in which the frame of the last call differed from the frame of the call before it (none
// when it was the same), or nothing when the comparison with the display could not tell.
std::optional<FrameRows> PresentedRowsChanged();
// The next frame is presented even when it equals the last: the display shows something else now.
void ForgetPresentedFrame();
// Windowed, full screen, or scaled full screen (the picture scaled to the height and centred).
void SetDisplayMode(platform::WindowHandle window, bool windowed, bool scaled, float width, float height);
// New back buffer size and window style, and the device reset to them.
void ResetPresentation(platform::WindowHandle window, int width, int height, bool windowed);
// Clears gFullScreen and puts the window back at its windowed place, minimised when asked; under
// the engine lock.
void LeaveFullScreen(platform::WindowHandle window, bool minimise);
// Presents once and recovers a lost device; makes the device when there is none.
bool RestoreDirect3DDevice();
// Releases everything and makes the device again, windowed at 800 x 600.
bool RecreateDirect3DDevice();
void ReleaseDirect3D();
void CreateMovieTexture(int width, int height);
void CreateFullMovieTexture(int width, int height);
bool IsOutsideVerticalBlank();
// Main thread: restores the device when the render thread found it missing or lost, since only the
// main thread may make the platform's video calls. Takes gEngineLock.
void RestoreDirect3DDeviceIfLost();

// In the scaled full screen: window to game coordinates, false outside the picture; else unchanged.
bool WindowToGameCoords(int& x, int& y);
bool GameToWindowCoords(int& x, int& y);

void MeasureDesktop();
bool IsDesktopStandardAspect();
void ForceStandardAspect();
int GetDesktopWidth();
int GetDesktopHeight();
// The placements of other programs' windows: no portable equivalent, so nothing is recorded and
// nothing restored.
void SaveTopLevelWindowPlacements();
void SaveDesktopState();
void RestoreDesktopWindows();

// The state of this module as before a run: no device, no textures, the picture unscaled.
void ResetPresentationModuleState();
