// The backend behind the platform services. One backend is installed at start: the program installs
// the SDL backend, the tests install the headless one. The free functions of the service headers
// forward to it; services that are the same everywhere (random numbers, text, files) do not.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/glyphs.h"
#include "platform/input.h"
#include "platform/movie.h"
#include "platform/present.h"
#include "platform/window.h"

namespace platform {

class AudioMixer;

class Backend {
 public:
  virtual ~Backend() = default;

  // True when the engine must compose each frame on the main thread right after its frame tick
  // instead of on a render thread (the headless backend, for deterministic runs).
  virtual bool RenderOnMainThread() const = 0;

  // clock
  virtual uint32_t TimeMs() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual void BeginTimerPeriod(uint32_t ms) {}
  virtual void EndTimerPeriod(uint32_t ms) {}
  virtual int64_t WallClockSeconds() = 0;
  virtual LocalDateTime LocalTime() = 0;

  // window and messages (the window procedure registry is common code)
  virtual bool CreateWindow(const char* title, uint32_t style, int x, int y, int outerWidth, int outerHeight) = 0;
  virtual void DestroyWindow() = 0;
  virtual void SetWindowIcon(int width, int height, std::span<const uint8_t> rgba) {}
  virtual int GetSystemMetric(SystemMetric metric) = 0;
  virtual Rect GetDesktopWindowRect() = 0;
  virtual Rect GetWindowRect() = 0;
  virtual void SetWindowPos(int x, int y, int outerWidth, int outerHeight, uint32_t flags) = 0;
  virtual void ShowWindow(ShowCommand command) = 0;
  virtual uint32_t GetWindowStyle() = 0;
  virtual void SetWindowStyle(uint32_t style) = 0;
  virtual void SetFocus() = 0;
  virtual bool IsMinimized() = 0;
  // Takes the next waiting message for the game window, if any.
  virtual bool PollMessage(Message& message) = 0;

  // input
  virtual bool IsKeyDown(int vk) = 0;
  virtual void GetCursorClientPos(int& x, int& y) = 0;
  virtual void SetCursorClientPos(int x, int y) = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  virtual void DisableInputMethod() {}
  // The key filter chain became empty or not (platform/key_filter.h).
  virtual void KeyFiltersChanged(bool any) {}

  // single instance
  virtual bool AcquireSingleInstance(const char* className) = 0;

  // presentation
  virtual bool CreatePresentDevice(const DisplaySettings& settings) = 0;
  virtual void ReleasePresentDevice() = 0;
  virtual bool HasPresentDevice() = 0;
  virtual PresentStatus Present(const PresentRequest& request) = 0;
  virtual PresentStatus PresentAgain() = 0;
  virtual void SleepPresenting(uint32_t ms) { Sleep(ms); }
  virtual PresentStatus TestCooperativeLevel() = 0;
  virtual bool ResetPresentDevice(const DisplaySettings& settings) = 0;
  virtual int RasterOutsideVerticalBlank() { return -1; }

  // audio: AudioDeviceMixer is the mixer the open device plays, null while it is closed; a backend
  // without sound has no device. The null output plays to nowhere at a device's pace.
  virtual bool OpenAudioDevice() { return false; }
  virtual bool OpenNullAudioDevice() { return false; }
  virtual void CloseAudioDevice() {}
  virtual std::shared_ptr<AudioMixer> AudioDeviceMixer() { return nullptr; }

  // movies: a host file that exists (the common layer resolves the game name); null when it cannot be
  // played, with the reason on stderr
  virtual std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, MovieSettings settings) {
    return nullptr;
  }

  // dialogs (UTF-8 here; the common layer converts)
  virtual int MessageBox(bool owned, const std::string& text, const std::string& caption, uint32_t style) = 0;

  // shell
  virtual bool OpenWithDesktop(const std::string& target) = 0;  // a URL or an absolute host path
  virtual bool ExploreFolder(const std::filesystem::path& folder) = 0;

  // desktop and drives
  virtual DesktopSize GetDesktopSize() = 0;
  virtual DriveType GetDriveTypeOf(const std::filesystem::path& folder) = 0;
  virtual std::vector<DriveInfo> ListDrives() = 0;
  virtual std::filesystem::path GetKnownFolder(KnownFolder folder) = 0;
  virtual std::filesystem::path ExecutableFolder() = 0;

  // glyphs (a backend without a font service gives none: the engine then draws no text)
  virtual std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& request) { return nullptr; }
};

// Installs a backend; the previous one (and its window, device and lock) is released.
void InstallBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();
bool HasBackend();

inline bool RenderOnMainThread() { return CurrentBackend().RenderOnMainThread(); }

}  // namespace platform
