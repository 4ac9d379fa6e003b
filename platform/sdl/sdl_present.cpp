// Presentation: the render thread hands each finished frame over, the main thread uploads it to
// streaming textures and presents it, so SDL's video calls stay on the main thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "sdl_backend_class.h"

namespace platform {
namespace {

void CopyPicture(const Picture& picture, std::vector<uint8_t>& out) {
  size_t rowBytes = size_t(picture.width) * 4;
  out.resize(rowBytes * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(&out[size_t(y) * rowBytes], picture.pixels + size_t(y) * size_t(picture.pitch), rowBytes);
}

// Everything of a frame copy but its pictures.
void CopyPlacement(const FrameCopy& from, FrameCopy& to) {
  to.frameWidth = from.frameWidth;
  to.frameHeight = from.frameHeight;
  to.movieWidth = from.movieWidth;
  to.movieHeight = from.movieHeight;
  to.hasMovie = from.hasMovie;
  to.movieSrcWidth = from.movieSrcWidth;
  to.movieSrcHeight = from.movieSrcHeight;
  to.movieDstWidth = from.movieDstWidth;
  to.movieDstHeight = from.movieDstHeight;
  to.scale = from.scale;
  to.offsetX = from.offsetX;
  to.offsetY = from.offsetY;
  to.movieX = from.movieX;
  to.movieY = from.movieY;
  to.smooth = from.smooth;
}

bool IsUsablePicture(const Picture& p) {
  return p.pixels && p.width > 0 && p.height > 0 && p.pitch >= p.width * 4;
}

// A display mode of exactly that size and rate (or of unknown rate) on the display.
bool FindDisplayMode(int display, int width, int height, int refreshHz, SDL_DisplayMode& found) {
  int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    if (mode.w == width && mode.h == height && (mode.refresh_rate == refreshHz || mode.refresh_rate == 0)) {
      found = mode;
      return true;
    }
  }
  return false;
}

}  // namespace

BackBufferPlacement PlaceBackBuffer(int backWidth, int backHeight, int physicalWidth, int physicalHeight) {
  if (backWidth <= 0 || backHeight <= 0 || physicalWidth <= 0 || physicalHeight <= 0) return {};
  if (backWidth == physicalWidth && backHeight == physicalHeight) return {};
  float scale = std::min(float(physicalWidth) / float(backWidth), float(physicalHeight) / float(backHeight));
  return BackBufferPlacement{scale, (float(physicalWidth) - float(backWidth) * scale) * 0.5f,
                             (float(physicalHeight) - float(backHeight) * scale) * 0.5f};
}

bool IsCpuRasteriser(std::string_view glRenderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (glRenderer.find(name) != std::string_view::npos) return true;
  return false;
}

bool MayHaveGraphicsDevice(const std::filesystem::path& devRoot) {
  std::error_code error;
  if (!std::filesystem::is_empty(devRoot / "dri", error) && !error) return true;
  for (std::filesystem::directory_iterator it(devRoot, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("nvidia")) return true;
  return false;
}

namespace {

// The GL_RENDERER string of the renderer's OpenGL context, empty for a renderer of another kind.
std::string GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).find("opengl") != 0 ||
      !SDL_GL_GetCurrentContext())
    return {};
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

bool RenderDriverChosen() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver && *driver;
}

}  // namespace

bool SdlBackend::CreateRenderer() {
  constexpr uint32_t kAccelerated = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
  // On X11 without a GPU to draw with, OpenGL is Mesa on the CPU: every present a whole-window draw
  // spread over a thread per core, and LLVM loaded at start-up. SDL's software renderer over the
  // window's shared-memory picture draws the same frame for a fraction of that. A renderer the
  // player named (SDL_RENDER_DRIVER) is taken as it is.
  const bool x11 = SDL_GetCurrentVideoDriver() && std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
  const bool preferSoftware =
      x11 && !RenderDriverChosen() && (!MayHaveGraphicsDevice("/dev") || cpuRasteriserSeen_);
  if (!preferSoftware) {
    renderer_ = SDL_CreateRenderer(window_, -1, kAccelerated);
    if (renderer_ && x11 && !RenderDriverChosen() && IsCpuRasteriser(GlRendererName(renderer_))) {
      cpuRasteriserSeen_ = true;
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (!renderer_ && x11) {
    // Read by SDL once, when the first window picture is made.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, kAccelerated);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "platform: no renderer: %s\n", SDL_GetError());
    return false;
  }
  rendererBroken_ = false;
  SDL_RendererInfo info{};
  keepsWindowPicture_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  windowHolds_ = false;
  return true;
}

void SdlBackend::DestroyRenderer() {
  if (frameTexture_) SDL_DestroyTexture(frameTexture_);
  if (movieTexture_) SDL_DestroyTexture(movieTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  frameTexture_ = movieTexture_ = nullptr;
  frameTextureWidth_ = frameTextureHeight_ = movieTextureWidth_ = movieTextureHeight_ = 0;
  renderer_ = nullptr;
  shownUploaded_ = false;
  windowHolds_ = false;
}

void SdlBackend::ApplyDisplaySettings(const DisplaySettings& settings) {
  display_ = settings;
  display_.width = std::max(1, settings.width);
  display_.height = std::max(1, settings.height);
  {
    std::lock_guard lock(mailboxMutex_);
    repaintWanted_ = true;
  }
  if (!window_) return;
  if (display_.windowed) {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, display_.width, display_.height);
    UpdateKeyboardGrab();
    return;
  }
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_DisplayMode mode{};
  int refreshHz = display_.refreshHz > 0 ? display_.refreshHz : 60;
  if (FindDisplayMode(display, display_.width, display_.height, refreshHz, mode) && SDL_SetWindowDisplayMode(window_, &mode) == 0 &&
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
    UpdateKeyboardGrab();
    return;
  }
  // No such mode: the desktop stays as it is and the back buffer is scaled into it.
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  UpdateKeyboardGrab();
}

bool SdlBackend::CreatePresentDevice(const DisplaySettings& settings) {
  std::lock_guard lock(videoMutex_);
  if (!window_) return false;
  DestroyRenderer();
  if (!CreateRenderer()) return false;
  ApplyDisplaySettings(settings);
  deviceLost_ = false;
  hasDevice_ = true;
  return true;
}

void SdlBackend::ReleasePresentDevice() {
  std::lock_guard lock(videoMutex_);
  hasDevice_ = false;
  DestroyRenderer();
}

bool SdlBackend::HasPresentDevice() { return hasDevice_; }

PresentStatus SdlBackend::Present(const PresentRequest& request) {
  if (!hasDevice_ || deviceLost_) return PresentStatus::DeviceLost;
  std::lock_guard lock(mailboxMutex_);
  FrameCopy& m = mailbox_;
  if (!IsUsablePicture(request.frame)) {
    // Nothing taken: the next frame's changed rows would be counted from a frame the mailbox lacks.
    mailboxWhole_ = false;
    return PresentStatus::Ok;
  }
  const Picture& f = request.frame;
  const size_t rowBytes = size_t(f.width) * 4;
  int first = std::clamp(request.changedRowFirst, 0, f.height);
  int end = request.changedRowCount < 0 ? f.height : std::clamp(first + request.changedRowCount, first, f.height);
  // The mailbox keeps the last frame handed over whole, so a frame that changed in a few rows costs a
  // copy of those rows only.
  if (!mailboxWhole_ || m.frameWidth != f.width || m.frameHeight != f.height ||
      m.frame.size() != rowBytes * size_t(f.height)) {
    first = 0;
    end = f.height;
    m.frame.resize(rowBytes * size_t(f.height));
  }
  for (int y = first; y < end; ++y)
    std::memcpy(&m.frame[size_t(y) * rowBytes], f.pixels + size_t(y) * size_t(f.pitch), rowBytes);
  if (first < end) {
    mailboxRowFirst_ = mailboxRowFirst_ < mailboxRowEnd_ ? std::min(mailboxRowFirst_, first) : first;
    mailboxRowEnd_ = std::max(mailboxRowEnd_, end);
  }
  if (m.frameWidth != f.width || m.frameHeight != f.height) {
    // A frame of another size replaces the whole picture.
    mailboxRowFirst_ = 0;
    mailboxRowEnd_ = f.height;
  }
  mailboxWhole_ = true;
  m.frameWidth = f.width;
  m.frameHeight = f.height;
  m.hasMovie = IsUsablePicture(request.movie) && request.movieSrcWidth > 0 && request.movieSrcHeight > 0;
  if (m.hasMovie) {
    CopyPicture(request.movie, m.movie);
    m.movieWidth = request.movie.width;
    m.movieHeight = request.movie.height;
    m.movieSrcWidth = std::min(request.movieSrcWidth, request.movie.width);
    m.movieSrcHeight = std::min(request.movieSrcHeight, request.movie.height);
  }
  m.scale = request.scale;
  m.offsetX = request.offsetX;
  m.offsetY = request.offsetY;
  m.movieX = request.movieX;
  m.movieY = request.movieY;
  m.movieDstWidth = request.movieDstWidth;
  m.movieDstHeight = request.movieDstHeight;
  m.smooth = request.smooth;
  mailboxFresh_ = true;
  mailboxFilled_.notify_one();
  return PresentStatus::Ok;
}

PresentStatus SdlBackend::PresentAgain() {
  if (!hasDevice_ || deviceLost_) return PresentStatus::DeviceLost;
  {
    std::lock_guard lock(mailboxMutex_);
    repaintWanted_ = true;
  }
  if (OnMainThread()) {
    std::lock_guard lock(videoMutex_);
    PresentOnMainThread();
  }
  return PresentStatus::Ok;
}

void SdlBackend::SleepPresenting(uint32_t ms) {
  if (!OnMainThread()) {
    Sleep(ms);
    return;
  }
  const uint64_t until = SDL_GetTicks64() + ms;
  for (;;) {
    bool fresh = false;
    {
      std::unique_lock lock(mailboxMutex_);
      const uint64_t now = SDL_GetTicks64();
      const std::chrono::milliseconds rest(now < until ? until - now : 0);
      fresh = mailboxFilled_.wait_for(lock, rest, [this] { return mailboxFresh_; });
    }
    if (!fresh) return;
    std::lock_guard lock(videoMutex_);
    PresentOnMainThread();
  }
}

PresentStatus SdlBackend::TestCooperativeLevel() {
  return deviceLost_ ? PresentStatus::DeviceNotReset : PresentStatus::Ok;
}

bool SdlBackend::ResetPresentDevice(const DisplaySettings& settings) {
  std::lock_guard lock(videoMutex_);
  if (!hasDevice_ || !window_) return false;
  if (rendererBroken_ || !renderer_) {
    DestroyRenderer();
    if (!CreateRenderer()) return false;
  }
  ApplyDisplaySettings(settings);
  deviceLost_ = false;
  return true;
}

void SdlBackend::HandleRenderEvent(const SDL_Event& event) {
  if (event.type == SDL_RENDER_DEVICE_RESET) {
    // The textures went with the device; the engine resets it when it sees the loss.
    rendererBroken_ = true;
    deviceLost_ = true;
    shownUploaded_ = false;
  }
  // A targets reset loses only render targets, which this backend does not use; redraw anyway.
  std::lock_guard lock(mailboxMutex_);
  repaintWanted_ = true;
}

bool SdlBackend::UploadTexture(SDL_Texture*& texture, int& textureWidth, int& textureHeight,
                               const std::vector<uint8_t>& pixels, int width, int height, SDL_BlendMode blend,
                               int rowFirst, int rowEnd) {
  if (!texture || textureWidth != width || textureHeight != height) {
    if (texture) SDL_DestroyTexture(texture);
    // An opaque picture takes the same bytes without alpha: the format of a 24-bit window's own
    // picture, so that SDL's software renderer copies its rows instead of converting every pixel.
    const uint32_t format = blend == SDL_BLENDMODE_NONE ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth = texture ? width : 0;
    textureHeight = texture ? height : 0;
    if (!texture) return false;
    SDL_SetTextureBlendMode(texture, blend);
    rowFirst = 0;
    rowEnd = height;
  }
  if (rowFirst >= rowEnd) return true;
  const SDL_Rect rows{0, rowFirst, width, rowEnd - rowFirst};
  return SDL_UpdateTexture(texture, &rows, pixels.data() + size_t(rowFirst) * size_t(width) * 4, width * 4) == 0;
}

void SdlBackend::PresentOnMainThread() {
  if (!renderer_ || !hasDevice_ || deviceLost_) return;
  bool draw = false, movieFresh = false, repaint = false;
  {
    std::lock_guard lock(mailboxMutex_);
    if (mailboxFresh_) {
      const FrameCopy& m = mailbox_;
      const size_t rowBytes = size_t(m.frameWidth) * 4;
      int first = mailboxRowFirst_, end = mailboxRowEnd_;
      if (shown_.frameWidth != m.frameWidth || shown_.frameHeight != m.frameHeight ||
          shown_.frame.size() != m.frame.size()) {
        first = 0;
        end = m.frameHeight;
        shown_.frame.resize(m.frame.size());
      }
      if (first < end)
        std::memcpy(&shown_.frame[size_t(first) * rowBytes], &m.frame[size_t(first) * rowBytes],
                    size_t(end - first) * rowBytes);
      CopyPlacement(m, shown_);
      if (m.hasMovie) {
        shown_.movie.assign(m.movie.begin(), m.movie.end());
        movieFresh = true;
      }
      if (first < end) {
        uploadRowFirst_ = uploadRowFirst_ < uploadRowEnd_ ? std::min(uploadRowFirst_, first) : first;
        uploadRowEnd_ = std::max(uploadRowEnd_, end);
      }
      mailboxRowFirst_ = mailboxRowEnd_ = 0;
      mailboxFresh_ = false;
      haveShown_ = true;
      draw = true;
    }
    repaint = repaintWanted_;
    if (repaint) draw = true;
    repaintWanted_ = false;
  }
  if (!draw) return;
  // Rows of the frame the window lacks; a repaint draws it all.
  int drawFirst = 0, drawEnd = repaint ? -1 : 0;
  if (haveShown_ && (!shownUploaded_ || uploadRowFirst_ < uploadRowEnd_ || movieFresh)) {
    // A texture made anew takes the whole frame; one that holds the frame before takes the changed rows.
    const int first = shownUploaded_ ? uploadRowFirst_ : 0;
    const int end = shownUploaded_ ? uploadRowEnd_ : shown_.frameHeight;
    bool ok = UploadTexture(frameTexture_, frameTextureWidth_, frameTextureHeight_, shown_.frame, shown_.frameWidth,
                            shown_.frameHeight, SDL_BLENDMODE_NONE, first, end);
    if (ok && shown_.hasMovie)
      ok = UploadTexture(movieTexture_, movieTextureWidth_, movieTextureHeight_, shown_.movie, shown_.movieWidth,
                         shown_.movieHeight, SDL_BLENDMODE_BLEND, 0, shown_.movieHeight);
    shownUploaded_ = ok;
    uploadRowFirst_ = uploadRowEnd_ = 0;
    if (drawEnd >= 0) drawFirst = first, drawEnd = end;
  }
  DrawShownFrame(drawFirst, drawEnd);
}

void SdlBackend::DrawShownFrame(int rowFirst, int rowEnd) {
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  BackBufferPlacement place = PlaceBackBuffer(display_.width, display_.height, outWidth, outHeight);
  const bool drawn = haveShown_ && shownUploaded_;
  const float s = place.scale;
  const SDL_FRect frame{place.x + shown_.offsetX * s, place.y + shown_.offsetY * s,
                        float(shown_.frameWidth) * shown_.scale * s, float(shown_.frameHeight) * shown_.scale * s};
  // An opaque picture over the whole output leaves nothing of a clear to be seen: with a software
  // rasteriser the clear is a second pass over every pixel.
  const bool covers = drawn && frame.x <= 0.0f && frame.y <= 0.0f && frame.x + frame.w >= float(outWidth) &&
                      frame.y + frame.h >= float(outHeight) && place.x <= 0.0f && place.y <= 0.0f &&
                      float(display_.width) * s >= float(outWidth) && float(display_.height) * s >= float(outHeight);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // A frame shown whole and unscaled over a window's picture that holds the last one needs only its
  // changed rows drawn: at rest that is the icon's, not the 800 x 600 copy of every present.
  const bool unscaled = drawn && covers && !shown_.hasMovie && !shown_.smooth && s == 1.0f && shown_.scale == 1.0f &&
                        outWidth == shown_.frameWidth && outHeight == shown_.frameHeight;
  const bool rowsOnly = rowEnd >= 0 && windowHolds_ && unscaled;
  windowHolds_ = keepsWindowPicture_ && unscaled;
  if (rowsOnly) {
    if (rowFirst < rowEnd) {
      const SDL_Rect rows{0, rowFirst, shown_.frameWidth, rowEnd - rowFirst};
      SDL_RenderCopy(renderer_, frameTexture_, &rows, &rows);
    }
    SDL_RenderPresent(renderer_);
    return;
  }
  if (!covers) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (drawn) {
    // Nothing of the picture may spill outside the back buffer into the bars around it.
    SDL_Rect clip{int(std::lround(place.x)), int(std::lround(place.y)),
                  int(std::lround(float(display_.width) * place.scale)),
                  int(std::lround(float(display_.height) * place.scale))};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_ScaleMode filter = (shown_.smooth || s != 1.0f) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    SDL_SetTextureScaleMode(frameTexture_, filter);
    SDL_RenderCopyF(renderer_, frameTexture_, nullptr, &frame);
    if (shown_.hasMovie && movieTexture_) {
      SDL_SetTextureScaleMode(movieTexture_, filter);
      SDL_Rect source{0, 0, shown_.movieSrcWidth, shown_.movieSrcHeight};
      const float w = shown_.movieDstWidth > 0.0f ? shown_.movieDstWidth : float(shown_.movieSrcWidth) * shown_.scale;
      const float h = shown_.movieDstHeight > 0.0f ? shown_.movieDstHeight : float(shown_.movieSrcHeight) * shown_.scale;
      SDL_FRect movie{place.x + shown_.movieX * s, place.y + shown_.movieY * s, w * s, h * s};
      SDL_RenderCopyF(renderer_, movieTexture_, &source, &movie);
    }
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace platform
