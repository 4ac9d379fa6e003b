// The SDL backend's class, shared by its source files (window and input in sdl_backend.cpp,
// presentation in sdl_present.cpp).
#pragma once
#include <SDL.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "freetype_glyphs.h"
#include "platform/backend.h"
#include "platform/sdl/ffmpeg_movie.h"
#include "platform/sdl/sdl_audio.h"

namespace platform {

// One frame as the render thread handed it over: pixels copied tightly packed (width x 4 bytes a row).
struct FrameCopy {
  std::vector<uint8_t> frame;
  int frameWidth = 0, frameHeight = 0;
  std::vector<uint8_t> movie;
  int movieWidth = 0, movieHeight = 0;
  bool hasMovie = false;
  int movieSrcWidth = 0, movieSrcHeight = 0;
  float movieDstWidth = 0.0f, movieDstHeight = 0.0f;
  float scale = 1.0f, offsetX = 0.0f, offsetY = 0.0f, movieX = 0.0f, movieY = 0.0f;
  bool smooth = false;
};

// Where the back buffer lies in a physical area of another size: scaled to fit, centred.
struct BackBufferPlacement {
  float scale = 1.0f;
  float x = 0.0f, y = 0.0f;
};
BackBufferPlacement PlaceBackBuffer(int backWidth, int backHeight, int physicalWidth, int physicalHeight);

// An OpenGL driver that draws on the CPU (Mesa's llvmpipe, softpipe, swrast), by its GL_RENDERER
// string: a whole-window draw through it costs more than SDL's own software renderer.
bool IsCpuRasteriser(std::string_view glRenderer);
// False when `devRoot` (/dev) holds no device a GPU driver draws with (dri/, nvidia*), so that any
// OpenGL there would be a CPU rasteriser too.
bool MayHaveGraphicsDevice(const std::filesystem::path& devRoot);

class SdlBackend final : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  bool RenderOnMainThread() const override { return false; }

  uint32_t TimeMs() override;
  void Sleep(uint32_t ms) override;
  int64_t WallClockSeconds() override;
  LocalDateTime LocalTime() override;

  bool CreateWindow(const char* title, uint32_t style, int x, int y, int outerWidth, int outerHeight) override;
  void DestroyWindow() override;
  int GetSystemMetric(SystemMetric metric) override;
  Rect GetDesktopWindowRect() override;
  Rect GetWindowRect() override;
  void SetWindowPos(int x, int y, int outerWidth, int outerHeight, uint32_t flags) override;
  void ShowWindow(ShowCommand command) override;
  uint32_t GetWindowStyle() override;
  void SetWindowStyle(uint32_t style) override;
  void SetFocus() override;
  bool IsMinimized() override;
  bool PollMessage(Message& message) override;

  bool IsKeyDown(int vk) override;
  void GetCursorClientPos(int& x, int& y) override;
  void SetCursorClientPos(int x, int y) override;
  void SetCursorShape(CursorShape shape) override;
  void DisableInputMethod() override;
  void KeyFiltersChanged(bool any) override;

  bool AcquireSingleInstance(const char* className) override;

  bool CreatePresentDevice(const DisplaySettings& settings) override;
  void ReleasePresentDevice() override;
  bool HasPresentDevice() override;
  PresentStatus Present(const PresentRequest& request) override;
  PresentStatus PresentAgain() override;
  void SleepPresenting(uint32_t ms) override;
  PresentStatus TestCooperativeLevel() override;
  bool ResetPresentDevice(const DisplaySettings& settings) override;

  int MessageBox(bool owned, const std::string& text, const std::string& caption, uint32_t style) override;

  bool OpenWithDesktop(const std::string& target) override;
  bool ExploreFolder(const std::filesystem::path& folder) override;

  DesktopSize GetDesktopSize() override;
  DriveType GetDriveTypeOf(const std::filesystem::path& folder) override;
  std::vector<DriveInfo> ListDrives() override;
  std::filesystem::path GetKnownFolder(KnownFolder folder) override;
  std::filesystem::path ExecutableFolder() override;

  std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& font) override { return CreateFreeTypeFont(font); }

  bool OpenAudioDevice() override { return StartSdlAudio(); }
  bool OpenNullAudioDevice() override { return StartSdlNullAudio(); }
  void CloseAudioDevice() override { StopSdlAudio(); }
  std::shared_ptr<AudioMixer> AudioDeviceMixer() override { return SdlAudioMixer(); }

  std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, MovieSettings settings) override {
    return OpenFfmpegMovie(file, std::move(settings), SdlAudioMixer());
  }

  // For the tests, which feed SDL events and read the display back.
  SDL_Window* window() const { return window_; }
  void SetWindowIcon(int width, int height, std::span<const uint8_t> rgba) override;
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
  void Post(uint32_t id, uintptr_t wParam, intptr_t lParam);
  void TranslateEvent(const SDL_Event& event);
  bool SwallowedByKeyFilter(const SDL_Event& event);
  // The system keys reach the game, not the desktop, while it is full screen with a key filter set.
  void UpdateKeyboardGrab();
  void UpdateActivation();
  void DestroyWindowNow();
  void ReapChildren();
  bool StartDesktopOpener(const std::string& target);
  // Window pixels to back-buffer pixels and back (they differ in desktop full screen).
  void WindowToBackBuffer(int wx, int wy, int& x, int& y);
  void BackBufferToWindow(int x, int y, int& wx, int& wy);

  // presentation, main thread (sdl_present.cpp)
  bool CreateRenderer();
  void DestroyRenderer();
  void ApplyDisplaySettings(const DisplaySettings& settings);
  void HandleRenderEvent(const SDL_Event& event);
  // Shows the newest handed-over frame, or the last one again when a repaint is due.
  void PresentOnMainThread();
  // Rows rowFirst..rowEnd - 1 of the picture into the texture; all of them into a texture made anew.
  bool UploadTexture(SDL_Texture*& texture, int& textureWidth, int& textureHeight, const std::vector<uint8_t>& pixels,
                     int width, int height, SDL_BlendMode blend, int rowFirst, int rowEnd);
  // The whole shown frame, or only its rows rowFirst..rowEnd - 1 where the window's picture holds the rest.
  void DrawShownFrame(int rowFirst = 0, int rowEnd = -1);

  std::thread::id mainThread_;
  // Held by the main thread around its SDL calls and by a message box shown from another thread, so
  // SDL's own state is never touched from two threads at once.
  std::recursive_mutex videoMutex_;
  std::mutex dialogMutex_;  // one message box at a time

  SDL_Window* window_ = nullptr;
  uint32_t style_ = 0;
  std::deque<Message> messages_;
  bool focused_ = false, minimized_ = false, reportedActive_ = false;
  std::array<std::atomic<bool>, 256> keyDown_{};
  std::array<uint8_t, SDL_NUM_SCANCODES> pressedVk_{};  // the code each held key went down with
  bool keyFilters_ = false;
  SDL_Cursor* engineCursor_ = nullptr;
  SDL_Cursor* arrowCursor_ = nullptr;
  int lockFd_ = -1;
  std::vector<pid_t> children_;

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frameTexture_ = nullptr;
  int frameTextureWidth_ = 0, frameTextureHeight_ = 0;
  SDL_Texture* movieTexture_ = nullptr;
  int movieTextureWidth_ = 0, movieTextureHeight_ = 0;
  DisplaySettings display_;
  std::atomic<bool> hasDevice_{false};
  std::atomic<bool> deviceLost_{false};
  bool rendererBroken_ = false;  // SDL reported a reset render device: textures must be made anew
  bool cpuRasteriserSeen_ = false;  // OpenGL here draws on the CPU: a renderer made again skips it
  // SDL's software renderer draws into the window's own picture, which keeps what was drawn between
  // presents; windowHolds_ says it holds shown_ as the last draw left it, whole and unscaled.
  bool keepsWindowPicture_ = false;
  bool windowHolds_ = false;

  std::mutex mailboxMutex_;  // guards the fields below up to shown_
  std::condition_variable mailboxFilled_;
  // The last frame handed over, whole, and the rows of it that the main thread has not taken yet.
  FrameCopy mailbox_;
  bool mailboxWhole_ = false;
  int mailboxRowFirst_ = 0, mailboxRowEnd_ = 0;
  bool mailboxFresh_ = false;
  bool repaintWanted_ = false;
  FrameCopy shown_;  // main thread only: the frame on the display
  // The texture holds shown_ but for the rows uploadRowFirst_..uploadRowEnd_ - 1.
  bool shownUploaded_ = false;
  int uploadRowFirst_ = 0, uploadRowEnd_ = 0;
  bool haveShown_ = false;
};

}  // namespace platform
