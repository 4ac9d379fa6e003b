// The installed backend and the free functions that forward to it.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/common/end_session_signals.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/key_filter.h"
#include "platform/key_presses.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace platform {
namespace {

// Null until InstallBackend, which hands over ownership; replacing it destroys the previous
// backend.
std::unique_ptr<Backend> gBackend;

struct WindowClass {
  WindowProc proc = nullptr;
};
// Keyed by a copy of the name, so the caller's string needn't outlive the registration.
std::map<std::string, WindowClass> gClasses;
// Also serves as the sign that a window exists: while it is null, DispatchMessage answers 0 and
// DestroyGameWindow does nothing.
WindowProc gWindowProc = nullptr;  // procedure of the created game window

}  // namespace

// Input filters, recorded key presses, classes and the window procedure belong to the previous
// run, so they are dropped with its backend. A window still open then gets no kMsgDestroy, and
// references obtained from CurrentBackend are no longer valid.
void InstallBackend(std::unique_ptr<Backend> backend) {
  gBackend = std::move(backend);
  ClearKeyFilters();
  ClearKeyPresses();
  gClasses.clear();
  gWindowProc = nullptr;
}

// Ends the process when nothing is installed, so the forwards below need no null check. HasBackend
// asks the same question without that risk.
Backend& CurrentBackend() {
  if (!gBackend) {
    std::fputs("platform: no backend installed\n", stderr);
    std::abort();
  }
  return *gBackend;
}

bool HasBackend() { return gBackend != nullptr; }

// clock
uint32_t TimeMs() { return CurrentBackend().TimeMs(); }
void Sleep(uint32_t ms) { CurrentBackend().Sleep(ms); }
void BeginTimerPeriod(uint32_t ms) { CurrentBackend().BeginTimerPeriod(ms); }
void EndTimerPeriod(uint32_t ms) { CurrentBackend().EndTimerPeriod(ms); }
int64_t WallClockSeconds() { return CurrentBackend().WallClockSeconds(); }
LocalDateTime LocalTime() { return CurrentBackend().LocalTime(); }

// window and messages
bool RegisterWindowClass(const char* className, WindowProc proc) {
  // A name already taken is refused and keeps its first procedure until it is unregistered.
  if (!className || !proc || gClasses.count(className)) return false;
  gClasses[className].proc = proc;
  return true;
}

// A window already created from the class keeps working, since gWindowProc holds its own copy of
// the procedure.
void UnregisterWindowClass(const char* className) {
  if (className) gClasses.erase(className);
}

WindowHandle CreateGameWindow(const char* className, const char* title, uint32_t style, int x, int y,
                              int outerWidth, int outerHeight) {
  // A null name is treated like an unknown class.
  auto it = className ? gClasses.find(className) : gClasses.end();
  if (it == gClasses.end()) return kNoWindow;
  if (!CurrentBackend().CreateWindow(title ? title : "", style, x, y, outerWidth, outerHeight)) return kNoWindow;
  // Set only once the backend has its window, and before the creation message, so that a
  // DispatchMessage made inside that handler already finds the procedure.
  gWindowProc = it->second.proc;
  // The creation message is sent, not posted, as the window procedure expects it first.
  gWindowProc(1, kMsgCreate, 0, 0);
  // There is one game window and 1 is its handle, the same value PeekMessage fills in.
  return 1;
}

void SetWindowIcon(WindowHandle window, int width, int height, std::span<const uint8_t> rgba) {
  // Four bytes per pixel: a 32 x 32 icon needs at least 4096. The factors are widened first so
  // that the product doesn't overflow an int.
  if (window == kNoWindow || width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return;
  CurrentBackend().SetWindowIcon(width, height, rgba);
}

void DestroyGameWindow(WindowHandle window) {
  if (window == kNoWindow || !gWindowProc) return;
  WindowProc proc = gWindowProc;
  // The backend's window goes first, then the procedure hears kMsgDestroy, and gWindowProc is
  // cleared last, so messages dispatched from inside that handler still arrive.
  CurrentBackend().DestroyWindow();
  proc(window, kMsgDestroy, 0, 0);
  gWindowProc = nullptr;
}

int GetSystemMetric(SystemMetric metric) { return CurrentBackend().GetSystemMetric(metric); }
Rect GetDesktopWindowRect() { return CurrentBackend().GetDesktopWindowRect(); }
// For kNoWindow the window calls answer with an empty value or do nothing, without reaching for
// the backend.
Rect GetWindowRect(WindowHandle window) { return window == kNoWindow ? Rect{} : CurrentBackend().GetWindowRect(); }
void SetWindowPos(WindowHandle window, int x, int y, int w, int h, uint32_t flags) {
  if (window != kNoWindow) CurrentBackend().SetWindowPos(x, y, w, h, flags);
}
void ShowWindow(WindowHandle window, ShowCommand command) {
  if (window != kNoWindow) CurrentBackend().ShowWindow(command);
}
uint32_t GetWindowStyle(WindowHandle window) { return window == kNoWindow ? 0 : CurrentBackend().GetWindowStyle(); }
void SetWindowStyle(WindowHandle window, uint32_t style) {
  if (window != kNoWindow) CurrentBackend().SetWindowStyle(style);
}
void SetFocus(WindowHandle window) {
  if (window != kNoWindow) CurrentBackend().SetFocus();
}
bool IsMinimized(WindowHandle window) { return window != kNoWindow && CurrentBackend().IsMinimized(); }

bool PeekMessage(Message& message) {
  // An end-session signal goes ahead of whatever the backend has queued.
  if (TakeEndSessionMessage(message)) return true;
  if (!CurrentBackend().PollMessage(message)) return false;
  // A message the backend left without a window gets the handle that CreateGameWindow returned.
  if (message.window == kNoWindow) message.window = 1;
  return true;
}

intptr_t DispatchMessage(const Message& message) {
  if (!gWindowProc) return 0;
  return gWindowProc(message.window, message.id, message.wParam, message.lParam);
}

// The mask drops the low four bits of the command, which Windows keeps for its own use: 0xF063
// compares as 0xF060. Other messages are answered with 0 and no action.
intptr_t DefWindowProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  // The close command reaching the default handler closes the window, as on the original.
  if (id == kMsgSysCommand && (wParam & 0xFFF0) == kScClose) DestroyGameWindow(window);
  return 0;
}

// input
int16_t GetKeyState(int vk) {
  // Negative when down, so callers may test the sign or bit 0x8000. Unlike GetAsyncKeyState, this
  // one also counts a key that KeyWentDownBeforePoll reports although it is up now.
  return CurrentBackend().IsKeyDown(vk) || KeyWentDownBeforePoll(vk) ? int16_t(0xFF80) : int16_t(0);
}
int16_t GetAsyncKeyState(int vk) { return CurrentBackend().IsKeyDown(vk) ? int16_t(0x8000) : int16_t(0); }
void GetKeyboardState(std::array<uint8_t, 256>& keys) {
  Backend& b = CurrentBackend();
  // Only the high bit of each entry is used; the toggle bit that Windows keeps in bit 0 stays
  // clear.
  for (int vk = 0; vk < 256; ++vk) keys[size_t(vk)] = b.IsKeyDown(vk) ? 0x80 : 0;
}
void GetCursorClientPos(int& x, int& y) { CurrentBackend().GetCursorClientPos(x, y); }
void SetCursorClientPos(int x, int y) { CurrentBackend().SetCursorClientPos(x, y); }
void SetCursorShape(CursorShape shape) { CurrentBackend().SetCursorShape(shape); }
void DisableInputMethod() { CurrentBackend().DisableInputMethod(); }

// single instance
bool AcquireSingleInstance(const char* className) {
  return CurrentBackend().AcquireSingleInstance(className ? className : "");
}

// presentation
bool CreatePresentDevice(WindowHandle window, const DisplaySettings& settings) {
  return window != kNoWindow && CurrentBackend().CreatePresentDevice(settings);
}
void ReleasePresentDevice() { CurrentBackend().ReleasePresentDevice(); }
bool HasPresentDevice() { return CurrentBackend().HasPresentDevice(); }
PresentStatus Present(const PresentRequest& request) { return CurrentBackend().Present(request); }
PresentStatus PresentAgain() { return CurrentBackend().PresentAgain(); }
void SleepPresenting(uint32_t ms) { CurrentBackend().SleepPresenting(ms); }
PresentStatus TestCooperativeLevel() { return CurrentBackend().TestCooperativeLevel(); }
bool ResetPresentDevice(const DisplaySettings& settings) { return CurrentBackend().ResetPresentDevice(settings); }
int RasterOutsideVerticalBlank() { return CurrentBackend().RasterOutsideVerticalBlank(); }

// dialogs
int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) {
  // Converted before the session check, because both the stderr line and the box need UTF-8.
  const std::string shown = SjisToUtf8(text ? text : "");
  // The session is ending (a logout, a shutdown): a box would hold the end up until the player answers,
  // and the system's patience is short. It is said on stderr and answers as closed without a button.
  if (EndSessionRequested()) {
    std::fprintf(stderr, "platform: the session is ending; a box is not shown: %s\n", shown.c_str());
    // The low four bits of the style select the set of buttons; flags above them don't affect the
    // answer.
    return (style & 0x0F) == kMbYesNo ? kIdNo : kIdOk;
  }
  return CurrentBackend().MessageBox(owner != kNoWindow, shown, SjisToUtf8(caption ? caption : ""), style);
}

// shell
bool ShellOpen(std::string_view target) {
  std::string t(target);
  auto startsWith = [&](std::string_view prefix) {
    if (t.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(t[i])) != prefix[i]) return false;
    return true;
  };
  if (startsWith("http://") || startsWith("https://")) {
    // Control characters and spaces never belong in an address handed to another program.
    for (unsigned char c : t)
      if (c <= 0x20 || c == 0x7F) return false;
    return CurrentBackend().OpenWithDesktop(t);
  }
  if (t.find("://") != std::string::npos) return false;
  // Finds only what exists under the game folder. Absolute names, ".." and names with a colon come
  // back empty, so "mailto:x" is refused here too.
  std::optional<std::filesystem::path> path = ResolveGamePath(target);
  if (!path) return false;
  return CurrentBackend().OpenWithDesktop(path->string());
}

bool ShellExplore(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error_code form doesn't throw: a folder that is missing or can't be examined gives false.
  if (!std::filesystem::is_directory(folder, ec)) return false;
  return CurrentBackend().ExploreFolder(folder);
}

// desktop and drives
DesktopSize GetDesktopSize() { return CurrentBackend().GetDesktopSize(); }
DriveType GetDriveTypeOf(const std::filesystem::path& folder) { return CurrentBackend().GetDriveTypeOf(folder); }
std::vector<DriveInfo> ListDrives() { return CurrentBackend().ListDrives(); }
std::filesystem::path GetKnownFolder(KnownFolder folder) { return CurrentBackend().GetKnownFolder(folder); }

}  // namespace platform
