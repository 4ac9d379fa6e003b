/*
 * Owns the work images the screens draw into and turns them into frames, on a thread of its own
 * unless the platform renders on the main one. Each pass holds the engine lock while it takes a
 * plan (nothing, some rows or the whole frame), runs the mode's composer into gFrameBuffer as the
 * plan asks, and presents the result. InitFrameBuffers sizes the images before the thread starts,
 * and the teardown joins that thread before it frees them.
 */
#include "engine/core/frame_buffers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/screen_registry.h"
#include "engine/core/system_ini.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/present.h"

// When set, a frame reused or composed in part is composed again whole, and a mismatch aborts the
// program.
bool gCheckReusedFrames = false;
PixelBuffer gFrameBuffer;
PixelBuffer gBackgroundImage;
PixelBuffer gTransitionImage;
PixelBuffer gTransitionMask;
PixelBuffer gRuleMask;
PixelBuffer gCharImage0, gCharMask0;
PixelBuffer gCharImage1, gCharMask1;
PixelBuffer gPartsImage, gPartsMask;
PixelBuffer gTextImage, gTextAlpha;
PixelBuffer gNamePlateImage, gNamePlateMask;
PixelBuffer gScreenPartsImage, gScreenPartsMask;
PixelBuffer gOptionBackground;
PixelBuffer gDialogImage;
PixelBuffer gDibBits;

int gFrameWidth = 0, gFrameHeight = 0;
int gGlyphPitch = 0;
int gLinePitch = 0;
int gGlyphRows = 0;
int gGlyphOffset = 0;

namespace {

std::thread gRenderThread;
std::atomic<bool> gRenderThreadStop{false};
std::atomic<uint64_t> gFramesComposed{0};
std::atomic<uint64_t> gFramesReused{0};
std::atomic<uint64_t> gFramesInPart{0};

// Every work image of the table, in the order they are allocated.
PixelBuffer* const kWorkImages[] = {
    &gBackgroundImage, &gPartsImage,       &gTransitionImage, &gPartsMask,      &gNamePlateImage,
    &gNamePlateMask,   &gTransitionMask,   &gTextImage,       &gScreenPartsImage, &gScreenPartsMask,
    &gCharImage0,      &gCharMask0,        &gCharImage1,      &gCharMask1,      &gTextAlpha,
    &gOptionBackground, &gFrameBuffer,     &gRuleMask,        &gDialogImage,    &gDibBits,
};

void FreeWorkImages() {
  for (PixelBuffer* image : kWorkImages) *image = PixelBuffer();
}

// Width 640 has its own set of values and every other width shares the second, so 800 gives a
// glyph pitch of 24 and a line pitch of 32.
void SetLayoutConstants(int w) {
  const bool narrow = w == 640;
  gLayers[LayerWindow].value5 = narrow ? 100 : 166;  // rows of the message-window plate
  gLayers[LayerText].value0 = narrow ? 55 : 101;
  gLayers[LayerText].value1 = narrow ? 62 : 88;  // rows above the bottom edge
  gGlyphPitch = narrow ? 20 : 24;
  gLinePitch = narrow ? 24 : 32;
  gGlyphRows = narrow ? 20 : 32;
}

// The screen table decides; a mode without a composer (the skippable movie) leaves the frame as it was.
void ComposeForMode(int mode) {
  if (const ScreenHandlers* screen = RegisteredScreen(mode); screen && screen->compose) screen->compose();
}

// Rows of gFrameBuffer kept before they are composed, to be put back unmarked.
class FrameRowsCopy {
 public:
  // Rows are counted from the top and clamped to the frame. At 800 x 600, first 100 and count 50
  // give end 150, so the copy starts 450 rows (1,080,000 bytes) into the buffer and holds 120,000
  // bytes.
  explicit FrameRowsCopy(FrameRows rows) {
    const size_t row = size_t(std::max(gFrameWidth, 0)) * 3;
    const int h = std::max(gFrameHeight, 0);
    const int first = std::clamp(rows.first, 0, h), end = std::clamp(rows.first + rows.count, first, h);
    // Buffer rows run bottom-up.
    const PixelBuffer& frame = gFrameBuffer;
    from_ = std::min(size_t(h - end) * row, frame.size());
    const size_t bytes = std::min(size_t(end - first) * row, frame.size() - from_);
    bytes_.assign(frame.begin() + from_, frame.begin() + from_ + bytes);
  }
  void PutBack() const {
    if (!bytes_.empty()) std::copy(bytes_.begin(), bytes_.end(), gFrameBuffer.data() + from_);
  }

 private:
  size_t from_ = 0;
  std::vector<uint8_t> bytes_;
};

// Composes the frame whole over the one that was there before the plan ran, and compares; the frame
// is put back as the plan left it, unmarked.
void CheckPlannedFrame(int mode, const PixelBuffer& before, const char* plan) {
  const PixelBuffer planned(std::as_const(gFrameBuffer));
  // The earlier frame goes back first because a composer may leave pixels as it found them, and a
  // mode without one leaves them all.
  std::copy(before.begin(), before.end(), gFrameBuffer.begin());
  ComposeForMode(mode);
  if (!(std::as_const(gFrameBuffer) == planned)) {
    std::fprintf(stderr, "render: a frame %s differs from the frame composed whole (mode %d)\n", plan, mode);
    std::abort();
  }
  std::copy(planned.begin(), planned.end(), gFrameBuffer.begin());
  gFrameBuffer.TakeWritten();
}

void SleepRestOfFrame(uint32_t t0) {
  // The unsigned sum may wrap; the signed cast still gives the time left. With t0 1000, a clock of
  // 1010 leaves 23 ms, and 1050 gives -17, which becomes 0.
  int32_t rest = int32_t(t0 + 33u - platform::TimeMs());
  platform::Sleep(rest > 0 ? uint32_t(rest) : 0);
}

void RenderThreadProc() {
  while (!gRenderThreadStop) {
    std::optional<uint32_t> t0 = RenderOneFrame();
    if (!t0) {
      // Rendering is off: the short sleep keeps the loop from spinning until it is switched on or
      // the thread is told to stop.
      platform::Sleep(1);
      continue;
    }
    SleepRestOfFrame(*t0);
  }
}

// Shows a bottom-up work image of the frame size in the window.
void PresentPixels(const PixelBuffer& pixels) {
  const int w = gFrameWidth, h = gFrameHeight;
  if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h) * 3) return;
  std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
  for (int r = 0; r < h; ++r) {
    // The source is bottom-up and the request top-down: at height 600, output row 0 reads source
    // row 599.
    const uint8_t* src = pixels.data() + size_t(h - 1 - r) * size_t(w) * 3;
    uint8_t* dst = bgra.data() + size_t(r) * size_t(w) * 4;
    for (int c = 0; c < w; ++c) {
      std::copy_n(src + 3 * c, 3, dst + 4 * c);
      dst[4 * c + 3] = 255;
    }
  }
  platform::PresentRequest request;
  request.frame = {bgra.data(), w, h, w * 4};
  platform::Present(request);
  ForgetPresentedFrame();
}

}  // namespace

bool InitFrameBuffers(platform::WindowHandle window) {
  const int w = GetScreenWidth(), h = GetScreenHeight();
  gFrameWidth = w;
  gFrameHeight = h;
  gGlyphOffset = 0;
  SetLayoutConstants(w);
  const size_t screen = ScreenImageBytes(w, h), large = LargeImageBytes(w, h);
  const size_t text = size_t(kTextImageWidth) * kTextImageHeight * 3 + 8;
  try {
    for (PixelBuffer* image : kWorkImages) {
      size_t bytes = screen;
      if (image == &gTransitionMask || image == &gOptionBackground) bytes = large;
      if (image == &gTextImage || image == &gTextAlpha) bytes = text;
      if (image == &gDibBits) bytes = size_t(w) * size_t(h) * 3;
      *image = PixelBuffer(bytes);
    }
  } catch (const std::bad_alloc&) {
    FreeWorkImages();
    return false;
  }
  if (!platform::RenderOnMainThread()) {
    gRenderThreadStop = false;
    // No earlier render thread may still be joinable here, as assigning over one ends the program.
    gRenderThread = std::thread(RenderThreadProc);
  }
  InitScreensWithFrameBuffers();
  return true;
}

// Must not be called on the render thread or while holding gEngineLock: the join would wait for a
// thread that may itself be waiting for the lock. Without a thread it returns at once.
void StopRenderThread() {
  if (!gRenderThread.joinable()) return;
  gRenderThreadStop = true;
  gRenderThread.join();
  gRenderThreadStop = false;
}

bool RenderThreadRunning() { return gRenderThread.joinable(); }

void ResetFrameBuffers() {
  StopRenderThread();
  // The slideshow loader fills gCharImage0 without the lock; it must be gone before the images are.
  StopSlideshowLoader();
  FreeWorkImages();
  gFrameWidth = 0;
  gFrameHeight = 0;
}

void ReleaseFrameBuffers(platform::WindowHandle window) {
  ResetFrameBuffers();
  FreeCompositorBuffers();
  FreeScreensWithFrameBuffers();
}

// Returns the time the frame began, or nothing when rendering is off. The clock is read once the
// lock is held, so the wait for it does not count towards the frame's 33 ms.
std::optional<uint32_t> RenderOneFrame() {
  if (!gRenderEnabled) return std::nullopt;
  std::lock_guard lock(gEngineLock);
  const uint32_t t0 = platform::TimeMs();
  const int mode = gGameMode;
  FramePlan plan = PlanNextFrame();
  PixelBuffer before;
  if (gCheckReusedFrames && plan.kind != FramePlan::Whole) before = std::as_const(gFrameBuffer);
  // Left empty, it means any row may differ, as after a whole composition; the default FrameRows
  // of a reused frame stands for none.
  std::optional<FrameRows> mayDiffer;
  switch (plan.kind) {
    case FramePlan::None:
      gFramesReused.fetch_add(1, std::memory_order_relaxed);
      mayDiffer = FrameRows{};
      break;
    case FramePlan::Rows: {
      const FrameRowsCopy kept(plan.rows);
      ClipFrameRows(plan.rows);
      ComposeForMode(mode);
      UnclipFrameRows();
      // Asked after composing, since the composer's run can upset the plan. If it did, the kept
      // rows go back so that the whole composition starts from the earlier frame, and mayDiffer
      // stays empty.
      if (PlanStillHolds()) {
        gFramesInPart.fetch_add(1, std::memory_order_relaxed);
        mayDiffer = plan.rows;
      } else {
        kept.PutBack();
        ComposeForMode(mode);
        plan.kind = FramePlan::Whole;
      }
      break;
    }
    case FramePlan::Whole:
      ComposeForMode(mode);
      break;
  }
  if (!before.empty()) CheckPlannedFrame(mode, before, plan.kind == FramePlan::None ? "shown again" : "composed in part");
  gFramesComposed.fetch_add(1, std::memory_order_relaxed);
  // Tested again because rendering may have been switched off since the first test; the skippable
  // movie is presented even then.
  const bool present = gRenderEnabled || mode == GameModeMovieSkippable;
  if (present) PresentFrameDirect3D(std::as_const(gFrameBuffer), mayDiffer);
  if (plan.kind != FramePlan::None) NoteFrameComposed(present ? PresentedRowsChanged() : std::nullopt);
  return t0;
}

uint64_t FramesComposed() { return gFramesComposed.load(std::memory_order_relaxed); }

uint64_t FramesReused() { return gFramesReused.load(std::memory_order_relaxed); }

uint64_t FramesComposedInPart() { return gFramesInPart.load(std::memory_order_relaxed); }

void PresentFrameGdi(platform::WindowHandle window) {
  if (gDibBits.size() <= gFrameBuffer.size())
    std::copy_n(gFrameBuffer.begin(), gDibBits.size(), gDibBits.begin());
  PresentPixels(gDibBits);
  // The next composer starts from black, not from the frame just shown.
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), 0);
}

void ClearWindowBlack(platform::WindowHandle window) {
  PresentPixels(PixelBuffer(size_t(gFrameWidth) * size_t(gFrameHeight) * 3, 0));
}
