#include "engine/core/presentation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/desktop.h"

platform::DisplaySettings gPresentParams;
Texture gScreenTexture;
Texture gMovieTexture;
Texture gWindowMovieTexture;
WindowMovieView gWindowMovieView;
uint8_t gD3DSprite = 0;
std::vector<uint8_t> gD3DStaging;
uint8_t gD3DScaled = 0;
float gD3DScale = 1.0f;
float gD3DPictureWidth = 800.0f, gD3DPictureHeight = 600.0f;
float gD3DOffsetX = 0.0f, gD3DOffsetY = 0.0f;
int gDesktopWidth = 0, gDesktopHeight = 0;
uint8_t gNoWideFullScreen = 1;
bool gTexturesPowerOfTwoOnly = false;

namespace {

constexpr int kBaseWidth = 800, kBaseHeight = 600;
constexpr int kFallbackTextureSide = 1024;
constexpr int kMovieTextureWidth = 512, kMovieTextureHeight = 256;
constexpr int32_t kMovieFlagSmall = 0x1;
constexpr int32_t kMovieFlagFullScreen = 0x1000;
constexpr size_t kStagingBytes = size_t(kBaseWidth) * kBaseHeight * 4;
// The single-precision value nearest 5/6, the inverse of the 1.2 scale.
constexpr float kWindowToGame = 0.8333333134651184f;
constexpr uint32_t kWindowedStyle =
    platform::kWsClipChildren | platform::kWsCaption | platform::kWsSysMenu | platform::kWsMinimizeBox;

platform::WindowHandle gDeviceWindow = platform::kNoWindow;
// The thread that made the device; only it may make the platform's video calls.
std::thread::id gDeviceThread;
std::atomic<bool> gRestoreWanted{false};
// Set while a restore or re-creation runs. Re-applying full screen resets the device, and a reset
// that fails re-creates it; without this a device that cannot take full screen would loop.
bool gRecovering = false;

// The frame and placement the display shows, as last handed to it. A frame equal to it is not converted,
// uploaded or drawn again: a page at rest would otherwise cost a core's fifth. Empty whenever the
// display may show something else (no frame yet, a movie over it, a new or reset device, another picture).
struct PresentedFrame {
  std::vector<uint8_t> pixels;
  float scale = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
};
PresentedFrame gPresented;
std::atomic<bool> gPresentedStale{true};
// Whether gPresented holds the frame of the last call, and where that frame differed from the one before.
bool gPresentedIsLastFrame = false;
std::optional<FrameRows> gRowsChanged;

// The rows of the frame that differ from the one on display, top-down; none when it shows this frame.
struct ChangedRows {
  int first = 0, count = 0;
};

// `within`, when given, holds every row in which the frame can differ from the one that gPresented
// holds, which spares comparing the others.
ChangedRows RowsOffDisplay(std::span<const uint8_t> frame, int w, int h, std::optional<FrameRows> within) {
  if (gPresentedStale.exchange(false)) gPresented.pixels.clear();
  const ChangedRows all{0, h};
  // A device lost since the last present shows nothing any more; presenting again is what restores it.
  if (platform::TestCooperativeLevel() != platform::PresentStatus::Ok) return all;
  const size_t rowBytes = size_t(w) * 3;
  if (gPresented.pixels.size() != rowBytes * size_t(h) || gPresented.scale != gD3DScale ||
      gPresented.offsetX != gD3DOffsetX || gPresented.offsetY != gD3DOffsetY)
    return all;
  // The frame is bottom-up: its row r is row h - 1 - r on the display.
  auto same = [&](int r) {
    return std::memcmp(gPresented.pixels.data() + size_t(r) * rowBytes, frame.data() + size_t(r) * rowBytes,
                       rowBytes) == 0;
  };
  int low = 0, high = h - 1;
  if (within) {
    low = std::max(0, h - within->first - within->count);
    high = std::min(h - 1, h - 1 - within->first);
  }
  while (low <= high && same(low)) ++low;
  if (low > high) return {};
  while (high > low && same(high)) --high;
  return {h - 1 - high, high - low + 1};
}

void RememberPresentedFrame(std::span<const uint8_t> frame, int w, int h, ChangedRows rows) {
  const size_t rowBytes = size_t(w) * 3, bytes = rowBytes * size_t(h);
  if (gPresented.pixels.size() != bytes) {
    gPresented.pixels.assign(frame.begin(), frame.begin() + std::ptrdiff_t(bytes));
  } else {
    const size_t from = size_t(h - rows.first - rows.count) * rowBytes;
    std::memcpy(gPresented.pixels.data() + from, frame.data() + from, size_t(rows.count) * rowBytes);
  }
  gPresented.scale = gD3DScale;
  gPresented.offsetX = gD3DOffsetX;
  gPresented.offsetY = gD3DOffsetY;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

platform::WindowHandle DeviceWindow() {
  return gDeviceWindow != platform::kNoWindow ? gDeviceWindow : GetMainWindow();
}

void ResetPictureState() {
  gD3DScaled = 0;
  gD3DScale = 1.0f;
  gD3DPictureWidth = float(kBaseWidth);
  gD3DPictureHeight = float(kBaseHeight);
  gD3DOffsetX = 0.0f;
  gD3DOffsetY = 0.0f;
}

bool CreateTexture(Texture& texture, int width, int height) {
  texture.width = texture.height = 0;
  texture.pixels = {};
  if (width <= 0 || height <= 0) return false;
  if (gTexturesPowerOfTwoOnly && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) return false;
  texture.pixels.assign(size_t(width) * size_t(height) * 4, 0);
  texture.width = width;
  texture.height = height;
  return true;
}

void ReleaseTexture(Texture& texture) {
  std::lock_guard lock(texture.mutex);
  texture.width = texture.height = 0;
  texture.pixels = {};
}

void ReleaseDeviceObjects() {
  ForgetPresentedFrame();
  ReleaseTexture(gScreenTexture);
  ReleaseTexture(gMovieTexture);
  gD3DSprite = 0;
}

// The back buffer, windowed flag and refresh rate, then the device for the game window.
bool CreateDevice(int width, int height, bool windowed) {
  gPresentParams = {width, height, windowed, windowed ? 0 : 60};
  if (!platform::CreatePresentDevice(DeviceWindow(), gPresentParams)) return false;
  gDeviceThread = std::this_thread::get_id();
  return true;
}

// The sprite, the screen texture (the wide mode goes when only the fallback size can be made)
// and the movie texture.
void CreateDeviceObjects() {
  ForgetPresentedFrame();
  gD3DSprite = 1;
  if (!CreateTexture(gScreenTexture, kBaseWidth, kBaseHeight)) {
    ForceStandardAspect();
    CreateTexture(gScreenTexture, kFallbackTextureSide, kFallbackTextureSide);
  }
  CreateMovieTexture(kMovieTextureWidth, kMovieTextureHeight);
}

void ReapplyFullScreen() {
  if (!gFullScreen) return;
  if (gOptWideFullScreen && !IsDesktopStandardAspect())
    SetDisplayMode(DeviceWindow(), false, true, 1280.0f, 720.0f);
  else
    SetDisplayMode(DeviceWindow(), false, false, float(kBaseWidth), float(kBaseHeight));
}

// The re-creation paths: a new device windowed at 800 x 600, its objects, then full screen again.
bool CreateDeviceAgain() {
  if (!CreateDevice(kBaseWidth, kBaseHeight, true)) return false;
  CreateDeviceObjects();
  ReapplyFullScreen();
  return true;
}

void ReleaseDevice() {
  ReleaseDeviceObjects();
  platform::ReleasePresentDevice();
}

// The presenter runs on the render thread, where the platform's video calls are not allowed: it
// leaves the restore to the main thread.
void RestoreFromPresenter() {
  if (std::this_thread::get_id() == gDeviceThread)
    RestoreDirect3DDevice();
  else
    gRestoreWanted = true;
}

// Bottom-up rows of 3-byte pixels to top-down rows of 4-byte pixels, opaque; only the rows given
// (the others hold the frame on display already).
void ConvertToStaging(std::span<const uint8_t> frame, int w, int h, ChangedRows rows) {
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (gD3DStaging.size() < bytes) gD3DStaging.resize(bytes);
  for (int r = rows.first; r < rows.first + rows.count; ++r) {
    const uint8_t* src = frame.data() + size_t(h - 1 - r) * size_t(w) * 3;
    uint8_t* dst = gD3DStaging.data() + size_t(r) * size_t(w) * 4;
    for (int c = 0; c < w; ++c, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 255;
    }
  }
}

}  // namespace

int InitDirect3D(platform::WindowHandle window, int width, int height, bool windowed) {
  ReleaseDirect3D();
  gDeviceWindow = window;
  if (!CreateDevice(width, height, windowed)) return 2;
  CreateDeviceObjects();
  if (gD3DStaging.size() < kStagingBytes) gD3DStaging.assign(kStagingBytes, 0);
  ResetPictureState();
  return 0;
}

bool PresentFrameDirect3D(std::span<const uint8_t> frame, std::optional<FrameRows> mayDiffer) {
  // Whether gPresented held the last call's frame: only then do the rows that may differ count.
  const bool heldLastFrame = std::exchange(gPresentedIsLastFrame, false);
  gRowsChanged.reset();
  if (!platform::HasPresentDevice()) {
    RestoreFromPresenter();
    return true;
  }
  const int w = gFrameWidth, h = gFrameHeight;
  const size_t frameBytes = size_t(w) * size_t(h) * 3;
  if (w <= 0 || h <= 0 || frame.size() < frameBytes) return false;
  const LayerState& movie = gLayers[LayerMovie];
  // A movie changes under an unchanged frame, so a frame with a movie is always presented.
  bool movieShown = (movie.flags & (kMovieFlagSmall | kMovieFlagFullScreen)) != 0;
  {
    std::lock_guard windowLock(gWindowMovieTexture.mutex);
    movieShown = movieShown || gWindowMovieView.shown;
  }
  // Only the rows that changed are converted and copied: a page at rest changes a few, for its icon.
  const ChangedRows rows =
      movieShown ? ChangedRows{0, h} : RowsOffDisplay(frame, w, h, heldLastFrame ? mayDiffer : std::nullopt);
  // gPresented, when it held the last frame and was not cleared, still holds it.
  if (!movieShown && heldLastFrame && !gPresented.pixels.empty()) gRowsChanged = FrameRows{rows.first, rows.count};
  if (rows.count == 0) {
    gPresentedIsLastFrame = true;
    return true;
  }
  // The texture holds the frame in its top-left corner; one too small for it counts as a failed lock.
  Texture& screen = gScreenTexture;
  if (screen.width < w || screen.height < h) {
    gPresented.pixels.clear();
    return false;
  }
  ConvertToStaging(frame, w, h, rows);
  const size_t pitch = size_t(screen.width) * 4;
  for (int r = rows.first; r < rows.first + rows.count; ++r)
    std::memcpy(screen.pixels.data() + size_t(r) * pitch, gD3DStaging.data() + size_t(r) * size_t(w) * 4,
                size_t(w) * 4);

  platform::PresentRequest request;
  request.frame = {screen.pixels.data(), w, h, int(pitch)};
  request.changedRowFirst = rows.first;
  request.changedRowCount = rows.count;
  request.scale = gD3DScale;
  request.offsetX = gD3DOffsetX;
  request.offsetY = gD3DOffsetY;
  request.smooth = gD3DScaled != 0;
  std::unique_lock movieLock(gMovieTexture.mutex);
  if (gMovieTexture.width > 0 && (movie.flags & (kMovieFlagSmall | kMovieFlagFullScreen))) {
    request.movie = {gMovieTexture.pixels.data(), gMovieTexture.width, gMovieTexture.height, gMovieTexture.width * 4};
    if (movie.flags & kMovieFlagSmall) {
      request.movieSrcWidth = kSmallMoviePictureWidth;
      request.movieSrcHeight = kSmallMoviePictureHeight;
      request.movieX = float(movie.value0) * gD3DScale + gD3DOffsetX;
      request.movieY = float(movie.value1) * gD3DScale + gD3DOffsetY;
    } else {
      request.movieSrcWidth = kBaseWidth;
      request.movieSrcHeight = kBaseHeight;
      request.movieX = gD3DOffsetX;
      request.movieY = gD3DOffsetY;
    }
  }
  std::unique_lock windowLock(gWindowMovieTexture.mutex);
  const WindowMovieView& view = gWindowMovieView;
  if (!request.movie.pixels && view.shown && view.frameWidth > 0 && view.frameHeight > 0 &&
      view.frameWidth <= gWindowMovieTexture.width && view.frameHeight <= gWindowMovieTexture.height) {
    request.movie = {gWindowMovieTexture.pixels.data(), gWindowMovieTexture.width, gWindowMovieTexture.height,
                     gWindowMovieTexture.width * 4};
    request.movieSrcWidth = view.frameWidth;
    request.movieSrcHeight = view.frameHeight;
    request.movieX = float(view.x) * gD3DScale + gD3DOffsetX;
    request.movieY = float(view.y) * gD3DScale + gD3DOffsetY;
    request.movieDstWidth = float(view.width) * gD3DScale;
    request.movieDstHeight = float(view.height) * gD3DScale;
  }
  // Tearing is kept away by presenting in the vertical blank; a raster that cannot be read is not waited for.
  while (IsOutsideVerticalBlank()) platform::Sleep(0);
  const platform::PresentStatus status = platform::Present(request);
  const bool movieDrawn = request.movie.pixels != nullptr;
  windowLock.unlock();
  movieLock.unlock();
  if (status == platform::PresentStatus::Ok && !movieDrawn) {
    RememberPresentedFrame(frame, w, h, rows);
    gPresentedIsLastFrame = true;
  } else {
    gPresented.pixels.clear();
  }
  if (status == platform::PresentStatus::DeviceLost) RestoreFromPresenter();
  return true;
}

void SetDisplayMode(platform::WindowHandle window, bool windowed, bool scaled, float width, float height) {
  if (windowed) {
    ResetPresentation(window, int(width), int(height), true);
    platform::SetWindowPos(window, 0, 0, int(width), int(height), platform::kSwpNoMove);
    gD3DOffsetX = gD3DOffsetY = 0.0f;
  } else if (scaled) {
    // From the unscaled picture every time, so that a second call gives the same picture.
    ResetPictureState();
    gD3DScale = height / gD3DPictureHeight;
    gD3DPictureHeight = height;
    gD3DPictureWidth = float(int(gD3DPictureWidth * gD3DScale));
    gD3DOffsetX = (width - gD3DPictureWidth) * 0.5f;
    ResetPresentation(window, int(width), int(height), false);
    gD3DScaled = 1;
  } else {
    ResetPresentation(window, int(width), int(height), false);
  }
}

void ResetPresentation(platform::WindowHandle window, int width, int height, bool windowed) {
  gPresentParams.width = width;
  gPresentParams.height = height;
  if (windowed) {
    gPresentParams.windowed = true;
    gPresentParams.refreshHz = 0;
    platform::SetWindowStyle(window, kWindowedStyle);
    ResetPictureState();
  } else {
    gPresentParams.windowed = false;
    gPresentParams.refreshHz = 60;
    platform::SetWindowStyle(window, platform::GetWindowStyle(window) & ~(platform::kWsCaption | platform::kWsMinimizeBox));
  }
  gD3DSprite = 0;
  ForgetPresentedFrame();
  if (platform::HasPresentDevice()) {
    if (platform::PresentAgain() == platform::PresentStatus::DeviceLost) {
      RestoreDirect3DDevice();
    } else if (!platform::ResetPresentDevice(gPresentParams)) {
      if (platform::TestCooperativeLevel() == platform::PresentStatus::DeviceNotReset)
        platform::ResetPresentDevice(gPresentParams);
      else
        RecreateDirect3DDevice();
    }
    gD3DSprite = 1;
  }
  if (windowed)
    platform::SetWindowStyle(window, platform::GetWindowStyle(window) | platform::kWsCaption | platform::kWsMinimizeBox);
}

void LeaveFullScreen(platform::WindowHandle window, bool minimise) {
  std::lock_guard lock(gEngineLock);
  gFullScreen = 0;
  SetDisplayMode(window, true, false, 800.0f, 600.0f);
  platform::SetWindowStyle(window, platform::GetWindowStyle(window) | platform::kWsCaption | platform::kWsMinimizeBox);
  platform::SetFocus(window);
  platform::SetWindowPos(window, gWindowRect.x, gWindowRect.y, gWindowRect.width, gWindowRect.height,
                         platform::kSwpShowWindow);
  if (minimise) platform::ShowWindow(window, platform::ShowCommand::Minimize);
}

bool RestoreDirect3DDevice() {
  if (gRecovering) return false;
  gRecovering = true;
  gRestoreWanted = false;
  bool ok = true;
  if (!platform::HasPresentDevice()) {
    platform::ShowWindow(DeviceWindow(), platform::ShowCommand::Show);
    ok = CreateDeviceAgain();
  } else if (platform::PresentAgain() == platform::PresentStatus::DeviceLost) {
    if (platform::TestCooperativeLevel() == platform::PresentStatus::DeviceNotReset) {
      ok = platform::ResetPresentDevice(gPresentParams);
      if (ok) {
        CreateDeviceObjects();
        ReapplyFullScreen();
      }
    } else {
      platform::ShowWindow(DeviceWindow(), platform::ShowCommand::Show);
      ReleaseDevice();
      ok = CreateDeviceAgain();
    }
  } else if (gFullScreen) {
    CreateDeviceObjects();
    ReapplyFullScreen();
  }
  gRecovering = false;
  return ok;
}

bool RecreateDirect3DDevice() {
  if (gRecovering) return false;
  gRecovering = true;
  platform::ShowWindow(DeviceWindow(), platform::ShowCommand::Show);
  ReleaseDevice();
  const bool ok = CreateDeviceAgain();
  gRecovering = false;
  return ok;
}

void ReleaseDirect3D() {
  gD3DStaging = {};
  ReleaseDevice();
}

void ForgetPresentedFrame() { gPresentedStale = true; }

std::optional<FrameRows> PresentedRowsChanged() { return gRowsChanged; }

void CreateMovieTexture(int width, int height) {
  std::lock_guard lock(gMovieTexture.mutex);
  CreateTexture(gMovieTexture, width, height);
}

void CreateFullMovieTexture(int width, int height) { CreateMovieTexture(width, height); }

bool IsOutsideVerticalBlank() { return platform::RasterOutsideVerticalBlank() == 1; }

void RestoreDirect3DDeviceIfLost() {
  if (!gRestoreWanted) return;
  std::lock_guard lock(gEngineLock);
  RestoreDirect3DDevice();
}

bool WindowToGameCoords(int& x, int& y) {
  if (!gD3DScaled) return true;
  const float fx = float(x);
  if (fx < gD3DOffsetX || fx > 1280.0f - gD3DOffsetX) return false;
  const float gameX = (fx - gD3DOffsetX) * kWindowToGame;
  const float gameY = float(y) * kWindowToGame;
  x = int(gameX);
  y = int(gameY);
  return true;
}

bool GameToWindowCoords(int& x, int& y) {
  if (gD3DScaled) {
    const float windowX = float(x) * gD3DScale + gD3DOffsetX;
    const float windowY = float(y) * gD3DScale;
    x = int(windowX);
    y = int(windowY);
  }
  return true;
}

void MeasureDesktop() {
  const platform::DesktopSize d = platform::GetDesktopSize();
  gDesktopWidth = d.width;
  gDesktopHeight = d.height;
  gNoWideFullScreen = (d.width / 4 == d.height / 3) || (d.width / 5 == d.height / 4);
}

bool IsDesktopStandardAspect() { return gNoWideFullScreen != 0; }
void ForceStandardAspect() { gNoWideFullScreen = 1; }
int GetDesktopWidth() { return gDesktopWidth; }
int GetDesktopHeight() { return gDesktopHeight; }

void SaveTopLevelWindowPlacements() {}
void SaveDesktopState() { SaveTopLevelWindowPlacements(); }
void RestoreDesktopWindows() {}

void ResetPresentationModuleState() {
  ReleaseDirect3D();
  gPresentParams = {};
  gDeviceWindow = platform::kNoWindow;
  gDeviceThread = {};
  gRestoreWanted = false;
  gRecovering = false;
  ResetPictureState();
  gDesktopWidth = gDesktopHeight = 0;
  gNoWideFullScreen = 1;
  gTexturesPowerOfTwoOnly = false;
}
