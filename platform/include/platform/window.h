// The game window, its messages and the message loop.
#pragma once
#include <cstdint>
#include <span>

namespace platform {

// The one game window is 1; 0 means no window (message boxes without owner).
using WindowHandle = int;
inline constexpr WindowHandle kNoWindow = 0;

// Message ids of the engine's window procedure. wParam and lParam carry what their Windows
// counterparts carry, packed the same way.
enum MessageId : uint32_t {
  kMsgNone = 0,
  kMsgCreate,       // sent during CreateGameWindow
  kMsgDestroy,
  kMsgActivate,     // wParam: low word 0 inactive / 1 active, high word 1 when minimised
  kMsgSetCursor,
  kMsgKeyUp,        // wParam: virtual-key code
  kMsgCommand,      // wParam: command id
  kMsgSysCommand,   // wParam: system command, kScClose for the close box
  kMsgLButtonDown,  // lParam: client x in the low word, y in the high word
  kMsgRButtonDown,
  kMsgMouseWheel,   // wParam: high word the signed delta, in multiples of 120
  kMsgEndSession,   // the session ends (a logout, a shutdown, Ctrl+C); wParam: the signal
};

inline constexpr uintptr_t kScClose = 0xF060;
// The close command with low bits set that the system keeps for its own use; it closes as kScClose.
inline constexpr uintptr_t kScCloseLowBits = 0xF063;
inline constexpr int kWheelDelta = 120;

inline uintptr_t MakeWParam(uint16_t low, uint16_t high) { return uintptr_t(low) | (uintptr_t(high) << 16); }
inline uint16_t LowWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline uint16_t HighWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }

struct Message {
  WindowHandle window = kNoWindow;
  uint32_t id = kMsgNone;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam);

// Window styles that the engine switches.
enum WindowStyle : uint32_t {
  kWsClipChildren = 0x02000000,
  kWsCaption = 0x00C00000,
  kWsSysMenu = 0x00080000,
  kWsMinimizeBox = 0x00020000,
};

enum SetWindowPosFlags : uint32_t {
  kSwpNoSize = 0x0001,
  kSwpNoMove = 0x0002,
  kSwpNoZOrder = 0x0004,
  kSwpNoActivate = 0x0010,
  kSwpShowWindow = 0x0040,
};

enum class ShowCommand { Hide, Show, Restore, Minimize };

enum class SystemMetric { DialogFrameX, DialogFrameY, CaptionHeight };

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

bool RegisterWindowClass(const char* className, WindowProc proc);
void UnregisterWindowClass(const char* className);

// Creates the game window hidden, at (x, y) with the given outer size; kMsgCreate reaches the
// window procedure before this returns. Title and class are Shift-JIS.
WindowHandle CreateGameWindow(const char* className, const char* title, uint32_t style, int x, int y,
                              int outerWidth, int outerHeight);
void DestroyGameWindow(WindowHandle window);
// The window's icon: width x height pixels, 4 bytes each (red, green, blue, alpha), rows top-down.
void SetWindowIcon(WindowHandle window, int width, int height, std::span<const uint8_t> rgba);

int GetSystemMetric(SystemMetric metric);
Rect GetDesktopWindowRect();
// Outer rectangle of the window on the desktop.
Rect GetWindowRect(WindowHandle window);
void SetWindowPos(WindowHandle window, int x, int y, int outerWidth, int outerHeight, uint32_t flags);
void ShowWindow(WindowHandle window, ShowCommand command);
uint32_t GetWindowStyle(WindowHandle window);
void SetWindowStyle(WindowHandle window, uint32_t style);
void SetFocus(WindowHandle window);
bool IsMinimized(WindowHandle window);

// Non-blocking: takes the next waiting message, if any.
bool PeekMessage(Message& message);
// From now on SIGTERM, SIGINT and SIGHUP do not end the process: the first one reaches the window
// procedure as kMsgEndSession through PeekMessage, so the program can end as after its own quit.
// The handler only records the signal. A second signal ends the process at once, as signals
// normally do, for a shut-down that hangs; a signal ignored at start (nohup) stays ignored.
void InstallEndSessionSignals();
intptr_t DispatchMessage(const Message& message);
intptr_t DefWindowProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam);

}  // namespace platform
