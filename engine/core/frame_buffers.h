// The work images that every picture is composed in, the message-window layout constants set with
// them, and the render thread that composes and presents about 30 frames a second.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/state/pixel_buffer.h"
#include "platform/window.h"

// Rows of the frame, top-down: first to first + count - 1.
struct FrameRows {
  int first = 0, count = 0;
  bool operator==(const FrameRows&) const = default;
};

extern PixelBuffer gFrameBuffer;
extern PixelBuffer gBackgroundImage;
extern PixelBuffer gTransitionImage;
extern PixelBuffer gTransitionMask;  // width x height x 4 + 10000 bytes
extern PixelBuffer gRuleMask;
extern PixelBuffer gCharImage0, gCharMask0;
extern PixelBuffer gCharImage1, gCharMask1;
extern PixelBuffer gPartsImage, gPartsMask;
extern PixelBuffer gTextImage, gTextAlpha;  // 880 x 160 pixels each
extern PixelBuffer gNamePlateImage, gNamePlateMask;
extern PixelBuffer gScreenPartsImage, gScreenPartsMask;
extern PixelBuffer gOptionBackground;  // width x height x 4 + 10000 bytes
extern PixelBuffer gDialogImage;
// The frame as the window-movie path of the settings screen shows it once; also the source of save
// thumbnails.
extern PixelBuffer gDibBits;

extern int gFrameWidth, gFrameHeight;
extern int gGlyphPitch;   // cell advance and font height of the message text
extern int gLinePitch;    // distance between text lines
extern int gGlyphRows;    // rows copied per text cell
extern int gGlyphOffset;

inline constexpr int kTextImageWidth = 880;
inline constexpr int kTextImageHeight = 160;

// Bytes of a screen-sized work image and of the two large ones, for a screen of w x h.
inline size_t ScreenImageBytes(int w, int h) { return size_t(w) * size_t(h) * 3 + 8; }
inline size_t LargeImageBytes(int w, int h) { return size_t(w) * size_t(h) * 4 + 10000; }

// Allocates every work image zeroed at the screen size, sets the layout constants, starts the
// render thread idle (unless the platform renders on the main thread) and loads the confirm box.
// False when the images cannot be allocated.
bool InitFrameBuffers(platform::WindowHandle window);
// Stops the render thread and frees everything InitFrameBuffers made. Shut-down stops the thread
// first (StopRenderThread) and calls this under gEngineLock.
void ReleaseFrameBuffers(platform::WindowHandle window);
// Stops the render thread and waits for it. The caller must not hold gEngineLock: the thread may be
// waiting for it.
void StopRenderThread();
bool RenderThreadRunning();
// The state of this module as before a run: no thread, no images.
void ResetFrameBuffers();

// The render step shared by the render thread and the main-thread path: while rendering is on, takes
// gEngineLock, composes gFrameBuffer for the current game mode and presents it. Returns the time at
// which the lock was taken, or nothing while rendering is off.
std::optional<uint32_t> RenderOneFrame();
// How many frames the render step has composed since the process started, from any thread: the
// soak's walk through the screens waits on it, so that each screen it passes is drawn. A still frame
// that is shown again without composing (ReuseStillFrame) counts as composed.
uint64_t FramesComposed();
// How many of those were shown again without composing, and how many were composed in part.
uint64_t FramesReused();
uint64_t FramesComposedInPart();
// Test seam: each frame shown again or composed in part is composed whole as well, and one that
// differs ends the process with a message, so that every run of the tests checks the plans.
extern bool gCheckReusedFrames;

// Copies gFrameBuffer into gDibBits, shows it in the window and clears gFrameBuffer.
void PresentFrameGdi(platform::WindowHandle window);
// Shows a black picture in the window.
void ClearWindowBlack(platform::WindowHandle window);
