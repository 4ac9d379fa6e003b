// The deterministic backend for tests: a virtual clock, scripted input, kept frames, recorded
// dialogs and shell requests. Install it with InstallHeadless(); the returned object is the test's
// handle on it and stays valid until another backend is installed.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless_glyphs.h"

namespace platform {

struct RecordedDialog {
  bool owned = false;
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  uint32_t style = 0;
  int answer = 0;
};

// A frame as the display received it.
struct KeptFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // top-down, width x 4 bytes a row
  float scale = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
  bool hasMovie = false;
  uint32_t timeMs = 0;
  int changedRowFirst = 0, changedRowCount = -1;  // as the presenter named them
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();

  // ---- what the test controls -------------------------------------------------------------
  // Moves the virtual clock on (events that fall due are delivered by the next message poll).
  void Advance(uint32_t ms);
  // Schedules an action at an absolute virtual time; actions run in time order, ties in the order
  // scheduled, on the thread that polls messages (the engine's main thread).
  void At(uint32_t timeMs, std::function<void()> action);
  // Schedules an action `ms` after the current virtual time.
  void After(uint32_t ms, std::function<void()> action) { At(TimeMs() + ms, std::move(action)); }
  // Queues a message for the game window.
  void Post(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
  void PostClick(int x, int y, bool right = false);
  void PostWheel(int delta);
  void SetKey(int vk, bool down);
  void SetCursor(int x, int y);
  // Called on every message poll that finds nothing waiting: the test's hook between frames.
  void SetIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
  // Called with each entry of the trace as it is added, on the thread that made the call: the test's
  // hook at a moment of the run (a signal sent when a state is reached).
  void SetTraceHook(std::function<void(const std::string&)> hook) { traceHook_ = std::move(hook); }

  // Answers for the next message boxes, in order; when none is queued a box answers OK, or Yes.
  void QueueDialogAnswer(int answer) { dialogAnswers_.push_back(answer); }
  void SetOtherInstanceRunning(bool running) { otherInstance_ = running; }
  void SetDesktopSize(int width, int height) { desktop_ = {width, height}; }
  void SetDrives(std::vector<DriveInfo> drives) { drives_ = std::move(drives); }
  void SetDriveType(const std::filesystem::path& root, DriveType type) { driveTypes_[root] = type; }
  void SetKnownFolder(KnownFolder folder, const std::filesystem::path& path) { knownFolders_[int(folder)] = path; }
  void SetExecutableFolder(const std::filesystem::path& path) { exeFolder_ = path; }
  void SetWallClock(int64_t seconds) { wallClock_ = seconds; }
  void SetLocalTime(const LocalDateTime& t) { localTime_ = t; }
  // The next present reports a lost device; TestCooperativeLevel then reports `notReset` until a reset.
  void LoseDevice(bool resettable);
  void SetKeepFrames(size_t count) { keepFrames_ = count; }
  // Composes on the engine's own render thread, as the real backend does, instead of on the main
  // thread after each tick: the thread sanitizer's soak run. The run is then no longer deterministic.
  void SetRenderOnOwnThread(bool own) { renderOnOwnThread_ = own; }

  // ---- what the test reads ------------------------------------------------------------------
  std::vector<RecordedDialog> dialogs() const;
  std::vector<std::string> shellRequests() const;
  // Notable calls in order ("CreateWindow", "ShowWindow Restore", "SetFocus", "KeySwallowed 9 down",
  // "KeyFilters on" or "off" after each change of the key filters, ...).
  std::vector<std::string> trace() const;
  void ClearTrace();
  std::vector<KeptFrame> frames() const;
  size_t presentCount() const;
  bool windowExists() const { return window_.exists; }
  // The icon last set on the window: width, height and its RGBA pixels (empty while none).
  int iconWidth() const { return iconWidth_; }
  const std::vector<uint8_t>& iconPixels() const { return iconPixels_; }
  bool windowVisible() const { return window_.visible; }
  bool windowMinimized() const { return window_.minimized; }
  Rect windowRect() const { return window_.rect; }
  uint32_t windowStyle() const { return window_.style; }
  DisplaySettings displaySettings() const { return display_; }
  CursorShape cursorShape() const { return cursorShape_; }
  bool instanceHeld() const { return instanceHeld_; }

  // ---- Backend ------------------------------------------------------------------------------
  bool RenderOnMainThread() const override { return !renderOnOwnThread_; }
  uint32_t TimeMs() override;
  void Sleep(uint32_t ms) override;
  void BeginTimerPeriod(uint32_t ms) override;
  void EndTimerPeriod(uint32_t ms) override;
  int64_t WallClockSeconds() override { return wallClock_; }
  LocalDateTime LocalTime() override { return localTime_; }

  bool CreateWindow(const char* title, uint32_t style, int x, int y, int outerWidth, int outerHeight) override;
  void DestroyWindow() override;
  void SetWindowIcon(int width, int height, std::span<const uint8_t> rgba) override {
    iconWidth_ = width;
    iconPixels_.assign(rgba.begin(), rgba.begin() + ptrdiff_t(size_t(width) * size_t(height) * 4));
  }
  int GetSystemMetric(SystemMetric metric) override;
  Rect GetDesktopWindowRect() override { return Rect{0, 0, desktop_.width, desktop_.height}; }
  Rect GetWindowRect() override { return window_.rect; }
  void SetWindowPos(int x, int y, int outerWidth, int outerHeight, uint32_t flags) override;
  void ShowWindow(ShowCommand command) override;
  uint32_t GetWindowStyle() override { return window_.style; }
  void SetWindowStyle(uint32_t style) override { window_.style = style; }
  void SetFocus() override;
  bool IsMinimized() override { return window_.minimized; }
  bool PollMessage(Message& message) override;

  bool IsKeyDown(int vk) override;
  void GetCursorClientPos(int& x, int& y) override;
  void SetCursorClientPos(int x, int y) override;
  void SetCursorShape(CursorShape shape) override { cursorShape_ = shape; }
  void KeyFiltersChanged(bool any) override { AddTrace(any ? "KeyFilters on" : "KeyFilters off"); }

  bool AcquireSingleInstance(const char* className) override;

  bool CreatePresentDevice(const DisplaySettings& settings) override;
  void ReleasePresentDevice() override;
  bool HasPresentDevice() override { return device_; }
  PresentStatus Present(const PresentRequest& request) override;
  PresentStatus PresentAgain() override;
  PresentStatus TestCooperativeLevel() override;
  bool ResetPresentDevice(const DisplaySettings& settings) override;

  // The audio device lives in headless_audio.cpp; its controls are in platform/headless_audio.h.
  bool OpenAudioDevice() override;
  bool OpenNullAudioDevice() override;
  void CloseAudioDevice() override;
  std::shared_ptr<AudioMixer> AudioDeviceMixer() override;

  // Fake movies (headless_movie.cpp); their controls are in platform/headless_movie.h.
  std::unique_ptr<Movie> OpenMovie(const std::filesystem::path& file, MovieSettings settings) override;

  int MessageBox(bool owned, const std::string& text, const std::string& caption, uint32_t style) override;

  bool OpenWithDesktop(const std::string& target) override;
  bool ExploreFolder(const std::filesystem::path& folder) override;

  DesktopSize GetDesktopSize() override { return desktop_; }
  DriveType GetDriveTypeOf(const std::filesystem::path& folder) override;
  std::vector<DriveInfo> ListDrives() override { return drives_; }
  std::filesystem::path GetKnownFolder(KnownFolder folder) override;
  std::filesystem::path ExecutableFolder() override { return exeFolder_; }

  std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& request) override;  // fixed boxes, HeadlessGlyphs()

 private:
  struct Scheduled {
    uint32_t time;
    uint64_t order;
    std::function<void()> action;
  };
  struct WindowState {
    bool exists = false, visible = false, minimized = false, focused = false;
    Rect rect;
    uint32_t style = 0;
    std::string title;
  };
  void AddTrace(std::string entry);
  void RunDueActions();
  void Activate(bool active, bool minimized);

  mutable std::mutex mutex_;  // guards what other threads may touch: trace, dialogs, frames
  uint64_t now_;              // virtual milliseconds since the counter's start
  std::vector<Scheduled> scheduled_;
  uint64_t scheduleOrder_ = 0;
  std::deque<Message> messages_;
  std::function<void()> idleHook_;
  std::function<void(const std::string&)> traceHook_;
  // The render thread reads the keys (the compositor polls Ctrl) while a test or the soak sets them.
  mutable std::mutex keysMutex_;
  std::set<int> keysDown_;
  int cursorX_ = 0, cursorY_ = 0;
  CursorShape cursorShape_ = CursorShape::Arrow;
  WindowState window_;
  bool instanceHeld_ = false, otherInstance_ = false;
  bool device_ = false, deviceLost_ = false, lostResettable_ = false, loseNext_ = false;
  DisplaySettings display_;
  std::deque<int> dialogAnswers_;
  std::vector<RecordedDialog> dialogs_;
  std::vector<std::string> shellRequests_;
  std::vector<std::string> trace_;
  std::deque<KeptFrame> frames_;
  size_t keepFrames_ = 4;
  // The pixels of the last frame let go, for the next one: a frame is 2 MB, and a new block each
  // time was a fresh mapping to fault in, most of a sanitized play's system time.
  std::vector<uint8_t> spareBgra_;
  bool renderOnOwnThread_ = false;
  int iconWidth_ = 0;
  std::vector<uint8_t> iconPixels_;
  size_t presentCount_ = 0;
  DesktopSize desktop_{1920, 1080};
  std::vector<DriveInfo> drives_;
  std::map<std::filesystem::path, DriveType> driveTypes_;
  std::map<int, std::filesystem::path> knownFolders_;
  std::filesystem::path exeFolder_;
  int64_t wallClock_ = 1'700'000'000;
  LocalDateTime localTime_{2026, 12, 2, 15, 12, 0, 0, 0};
};

// Installs a fresh headless backend and returns it.
HeadlessBackend& InstallHeadless();

// Writes a top-down BGRA picture as a PNG file (for goldens and test artefacts).
bool SavePng(const std::filesystem::path& path, const uint8_t* bgra, int width, int height, int pitch);
// Reads a PNG file into top-down BGRA; false when it cannot be read.
bool LoadPng(const std::filesystem::path& path, std::vector<uint8_t>& bgra, int& width, int& height);

}  // namespace platform
