// The SDL backend: clock, window, messages, input, single instance, dialogs, shell and desktop.
#include "platform/sdl_backend.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/key_filter.h"
#include "platform/key_presses.h"
#include "platform/text.h"
#include "sdl_backend_class.h"
#include "sdl_box_closer.h"
#include "sdl_display_lost.h"
#include "sdl_drives.h"
#include "sdl_instance.h"
#include "sdl_keys.h"

extern char** environ;

namespace platform {
namespace {

// The engine's own pointer, drawn here so the backend needs no picture file: an arrow with a
// dark outline and a warm fill, told apart from the system arrow at a glance.
constexpr const char* kEngineCursor[] = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ", "X....X      ",
    "X.....X     ", "X......X    ", "X.......X   ", "X........X  ", "X.........X ", "X......XXXXX",
    "X...X..X    ", "X..XX..X    ", "X.X  X..X   ", "XX   X..X   ", "X     X..X  ", "      X..X  ",
    "       XX   ",
};

SDL_Cursor* MakeEngineCursor() {
  const int height = int(std::size(kEngineCursor));
  const int width = 12;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < width; ++x) {
      char c = kEngineCursor[y][x];
      row[x] = c == 'X' ? 0xFF301818u : c == '.' ? 0xFFFFE8C8u : 0x00000000u;
    }
  }
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
  SDL_FreeSurface(surface);
  return cursor;
}

intptr_t PackPoint(int x, int y) { return static_cast<intptr_t>((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

}  // namespace

bool InstallSdlBackend() {
  KeepForksSafeUnderAddressSanitizer();
  // The engine decides what the close box, focus loss and the quit signals do; SDL must not quit or
  // minimise on its own, nor turn SIGINT and SIGTERM into its quit event.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The key filter decides what Alt+Tab does in full screen (it swallows it); SDL would otherwise
  // minimise the grabbed full-screen window on its own before the filter sees the key.
  SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "platform: SDL video did not start: %s\n", SDL_GetError());
    return false;
  }
  EndProcessWhenDisplayIsLost();
  InstallBackend(std::make_unique<SdlBackend>());
  return true;
}

SdlBackend::SdlBackend() : mainThread_(std::this_thread::get_id()) {}

SdlBackend::~SdlBackend() {
  StopSdlAudio();
  {
    std::lock_guard lock(videoMutex_);
    DestroyWindowNow();
    if (engineCursor_) SDL_FreeCursor(engineCursor_);
    if (arrowCursor_) SDL_FreeCursor(arrowCursor_);
    ReapChildren();
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // With no other part of the program still using SDL, its global helpers (the D-Bus link) go too.
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

// ---- clock ----------------------------------------------------------------------------------

uint32_t SdlBackend::TimeMs() { return static_cast<uint32_t>(kClockStartMs + SDL_GetTicks64()); }

void SdlBackend::Sleep(uint32_t ms) { SDL_Delay(ms); }

int64_t SdlBackend::WallClockSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

LocalDateTime SdlBackend::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm t{};
  localtime_r(&now.tv_sec, &t);
  // A leap second reads as 60; the stored field only holds 0..59.
  return LocalDateTime{uint16_t(t.tm_year + 1900), uint16_t(t.tm_mon + 1), uint16_t(t.tm_wday), uint16_t(t.tm_mday),
                       uint16_t(t.tm_hour),        uint16_t(t.tm_min),     uint16_t(std::min(t.tm_sec, 59)),
                       uint16_t(now.tv_nsec / 1'000'000)};
}

// ---- window ---------------------------------------------------------------------------------

bool SdlBackend::CreateWindow(const char* title, uint32_t style, int x, int y, int outerWidth, int outerHeight) {
  std::lock_guard lock(videoMutex_);
  DestroyWindowNow();
  int width = std::max(1, outerWidth - 2 * GetSystemMetric(SystemMetric::DialogFrameX));
  int height = std::max(1, outerHeight - 2 * GetSystemMetric(SystemMetric::DialogFrameY) -
                               GetSystemMetric(SystemMetric::CaptionHeight));
  window_ = SDL_CreateWindow(SjisToUtf8(title).c_str(), x, y, width, height, SDL_WINDOW_HIDDEN);
  if (!window_) {
    std::fprintf(stderr, "platform: no window: %s\n", SDL_GetError());
    return false;
  }
  // An overlapped window always has a caption, whatever style it was made with.
  style_ = style | kWsCaption;
  focused_ = minimized_ = reportedActive_ = false;
  display_ = DisplaySettings{width, height, true, 0};
  return true;
}

void SdlBackend::DestroyWindowNow() {
  DestroyRenderer();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  messages_.clear();
}

void SdlBackend::SetWindowIcon(int width, int height, std::span<const uint8_t> rgba) {
  if (!window_) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
}

void SdlBackend::DestroyWindow() {
  std::lock_guard lock(videoMutex_);
  DestroyWindowNow();
}

int SdlBackend::GetSystemMetric(SystemMetric) {
  // The window manager draws the real frame outside the client area, so the engine's outer size
  // is its client size.
  return 0;
}

Rect SdlBackend::GetDesktopWindowRect() {
  std::lock_guard lock(videoMutex_);
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return Rect{};
  return Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

Rect SdlBackend::GetWindowRect() {
  std::lock_guard lock(videoMutex_);
  if (!window_) return Rect{};
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  return Rect{x, y, x + w, y + h};
}

void SdlBackend::SetWindowPos(int x, int y, int outerWidth, int outerHeight, uint32_t flags) {
  std::lock_guard lock(videoMutex_);
  if (!window_) return;
  if (!(flags & kSwpNoMove)) SDL_SetWindowPosition(window_, x, y);
  if (!(flags & kSwpNoSize)) {
    int width = outerWidth - 2 * GetSystemMetric(SystemMetric::DialogFrameX);
    int height = outerHeight - 2 * GetSystemMetric(SystemMetric::DialogFrameY) -
                 GetSystemMetric(SystemMetric::CaptionHeight);
    SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
  }
  if (flags & kSwpShowWindow) SDL_ShowWindow(window_);
  if (!(flags & kSwpNoActivate) && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) SDL_RaiseWindow(window_);
}

void SdlBackend::ShowWindow(ShowCommand command) {
  std::lock_guard lock(videoMutex_);
  if (!window_) return;
  switch (command) {
    case ShowCommand::Hide: SDL_HideWindow(window_); break;
    case ShowCommand::Show:
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      break;
    case ShowCommand::Restore:
      SDL_ShowWindow(window_);
      SDL_RestoreWindow(window_);
      SDL_RaiseWindow(window_);
      break;
    case ShowCommand::Minimize:
      SDL_ShowWindow(window_);
      SDL_MinimizeWindow(window_);
      break;
  }
}

uint32_t SdlBackend::GetWindowStyle() {
  std::lock_guard lock(videoMutex_);
  return window_ ? style_ : 0;
}

void SdlBackend::SetWindowStyle(uint32_t style) {
  std::lock_guard lock(videoMutex_);
  if (!window_) return;
  style_ = style;
  SDL_SetWindowBordered(window_, (style & kWsCaption) ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::SetFocus() {
  std::lock_guard lock(videoMutex_);
  if (!window_ || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) return;
  SDL_RaiseWindow(window_);
  // Without a window manager, raising does not move the keyboard focus; this does.
  SDL_SetWindowInputFocus(window_);
}

bool SdlBackend::IsMinimized() {
  std::lock_guard lock(videoMutex_);
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED);
}

// ---- messages -------------------------------------------------------------------------------

void SdlBackend::Post(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  messages_.push_back(Message{1, id, wParam, lParam});
}

void SdlBackend::UpdateActivation() {
  bool active = focused_ && !minimized_;
  if (active == reportedActive_) return;
  reportedActive_ = active;
  Post(kMsgActivate, MakeWParam(active ? 1 : 0, minimized_ ? 1 : 0), 0);
}

void SdlBackend::TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: Post(kMsgSysCommand, kScClose, 0); break;
    case SDL_WINDOWEVENT:
      if (!window_ || event.window.windowID != SDL_GetWindowID(window_)) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          // A button let go over another window never reaches this one.
          for (int vk : {int(kVkLButton), int(kVkRButton), 0x04}) keyDown_[size_t(vk)].store(false, std::memory_order_relaxed);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
        case SDL_WINDOWEVENT_CLOSE: Post(kMsgSysCommand, kScClose, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          std::lock_guard lock(mailboxMutex_);
          repaintWanted_ = true;
          break;
        }
      }
      UpdateActivation();
      break;
    case SDL_KEYDOWN: {
      int vk = VirtualKeyOfKey(event.key.keysym.scancode, event.key.keysym.sym);
      if (vk <= 0 || vk > 255) break;
      pressedVk_[size_t(event.key.keysym.scancode)] = uint8_t(vk);
      keyDown_[size_t(vk)].store(true, std::memory_order_relaxed);
      if (!event.key.repeat) NoteKeyWentDown(vk);
      break;
    }
    case SDL_KEYUP: {
      size_t scancode = size_t(event.key.keysym.scancode);
      int vk = pressedVk_[scancode] ? pressedVk_[scancode]
                                    : VirtualKeyOfKey(event.key.keysym.scancode, event.key.keysym.sym);
      pressedVk_[scancode] = 0;
      if (vk <= 0 || vk > 255) break;
      keyDown_[size_t(vk)].store(false, std::memory_order_relaxed);
      // With Alt involved, and for F10, Windows sends a system key message, which the engine ignores.
      bool system = (event.key.keysym.mod & KMOD_ALT) || SidelessVirtualKey(vk) == kVkMenu || vk == kVkF1 + 9;
      if (!system) Post(kMsgKeyUp, uintptr_t(SidelessVirtualKey(vk)), 0);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      int vk = event.button.button == SDL_BUTTON_LEFT    ? kVkLButton
               : event.button.button == SDL_BUTTON_RIGHT ? kVkRButton
               : event.button.button == SDL_BUTTON_MIDDLE ? 0x04
                                                          : 0;
      if (!vk) break;
      keyDown_[size_t(vk)].store(down, std::memory_order_relaxed);
      if (down) NoteKeyWentDown(vk);
      if (down && vk != 0x04) {
        int x = 0, y = 0;
        WindowToBackBuffer(event.button.x, event.button.y, x, y);
        Post(vk == kVkLButton ? kMsgLButtonDown : kMsgRButtonDown, 0, PackPoint(x, y));
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (notches == 0) break;
      int delta = std::clamp(notches * kWheelDelta, -32768, 32767);
      Post(kMsgMouseWheel, MakeWParam(0, uint16_t(int16_t(delta))), 0);
      break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: HandleRenderEvent(event); break;
  }
}

bool SdlBackend::SwallowedByKeyFilter(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  const size_t scancode = size_t(event.key.keysym.scancode);
  int vk = event.type == SDL_KEYUP && scancode < pressedVk_.size() && pressedVk_[scancode]
               ? pressedVk_[scancode]
               : VirtualKeyOfKey(event.key.keysym.scancode, event.key.keysym.sym);
  if (vk <= 0 || vk > 255) return false;
  return FilterKeyEvent(KeyEvent{0, vk, event.type == SDL_KEYDOWN, (event.key.keysym.mod & KMOD_ALT) != 0});
}

void SdlBackend::KeyFiltersChanged(bool any) {
  std::lock_guard lock(videoMutex_);
  keyFilters_ = any;
  UpdateKeyboardGrab();
}

void SdlBackend::UpdateKeyboardGrab() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowKeyboardGrab(window_, full && keyFilters_ ? SDL_TRUE : SDL_FALSE);
}

bool SdlBackend::PollMessage(Message& message) {
  for (;;) {
    SDL_Event event;
    {
      std::lock_guard lock(videoMutex_);
      if (!SDL_PollEvent(&event)) break;
    }
    // A filter may leave full screen, which takes the engine lock: it runs outside SDL's own lock,
    // as the render thread takes them the other way round.
    if (SwallowedByKeyFilter(event)) {
      // A key let go while a filter swallows does not stay held; it sends no message.
      if (event.type == SDL_KEYUP) {
        uint8_t& vk = pressedVk_[size_t(event.key.keysym.scancode)];
        if (vk) keyDown_[vk].store(false, std::memory_order_relaxed);
        vk = 0;
      }
      continue;
    }
    std::lock_guard lock(videoMutex_);
    TranslateEvent(event);
  }
  {
    std::lock_guard lock(videoMutex_);
    PresentOnMainThread();
    if (!children_.empty()) ReapChildren();
  }
  if (messages_.empty()) return false;
  message = messages_.front();
  messages_.pop_front();
  return true;
}

// ---- input ----------------------------------------------------------------------------------

bool SdlBackend::IsKeyDown(int vk) {
  auto down = [&](int code) { return keyDown_[size_t(code)].load(std::memory_order_relaxed); };
  if (vk <= 0 || vk > 255) return false;
  if (vk == kVkShift) return down(kVkLShift) || down(kVkRShift);
  if (vk == kVkControl) return down(kVkLControl) || down(kVkRControl);
  if (vk == kVkMenu) return down(kVkLMenu) || down(kVkRMenu);
  return down(vk);
}

void SdlBackend::WindowToBackBuffer(int wx, int wy, int& x, int& y) {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  BackBufferPlacement p = PlaceBackBuffer(display_.width, display_.height, w, h);
  x = int(std::floor((float(wx) - p.x) / p.scale));
  y = int(std::floor((float(wy) - p.y) / p.scale));
}

void SdlBackend::BackBufferToWindow(int x, int y, int& wx, int& wy) {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  BackBufferPlacement p = PlaceBackBuffer(display_.width, display_.height, w, h);
  wx = int(std::lround(p.x + float(x) * p.scale));
  wy = int(std::lround(p.y + float(y) * p.scale));
}

void SdlBackend::GetCursorClientPos(int& x, int& y) {
  std::lock_guard lock(videoMutex_);
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (!window_) {
    x = gx;
    y = gy;
    return;
  }
  // While the pointer is over the window its own position is the fresh one: the global state is
  // updated from raw input events, which not every X server sends for every move.
  if (SDL_GetMouseFocus() == window_) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    WindowToBackBuffer(mx, my, x, y);
    return;
  }
  SDL_GetWindowPosition(window_, &wx, &wy);
  WindowToBackBuffer(gx - wx, gy - wy, x, y);
}

void SdlBackend::SetCursorClientPos(int x, int y) {
  std::lock_guard lock(videoMutex_);
  if (!window_) return;
  int wx = 0, wy = 0;
  BackBufferToWindow(x, y, wx, wy);
  SDL_WarpMouseInWindow(window_, wx, wy);
}

void SdlBackend::SetCursorShape(CursorShape shape) {
  std::lock_guard lock(videoMutex_);
  if (shape == CursorShape::Engine && !engineCursor_) engineCursor_ = MakeEngineCursor();
  if (!arrowCursor_) arrowCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_Cursor* cursor = shape == CursorShape::Engine && engineCursor_ ? engineCursor_ : arrowCursor_;
  // The compositor sets the cursor every frame; setting the one already shown talks to the X server
  // each time for nothing.
  if (cursor && SDL_GetCursor() != cursor) SDL_SetCursor(cursor);
}

void SdlBackend::DisableInputMethod() {
  std::lock_guard lock(videoMutex_);
  SDL_StopTextInput();
}

// ---- single instance ------------------------------------------------------------------------

bool SdlBackend::AcquireSingleInstance(const char* className) {
  if (lockFd_ >= 0) return true;
  std::filesystem::path path = InstanceLockPath(className);
  switch (TryLockFile(path, lockFd_)) {
    case LockResult::Held: return true;
    case LockResult::HeldElsewhere: return false;
    case LockResult::Failed:
      // A lock that cannot be made must not keep the player out of the game.
      std::fprintf(stderr, "platform: cannot use the instance lock %s\n", path.c_str());
      return true;
  }
  return true;
}

// ---- dialogs --------------------------------------------------------------------------------

int SdlBackend::MessageBox(bool owned, const std::string& text, const std::string& caption, uint32_t style) {
  bool yesNo = (style & 0x0F) == kMbYesNo;
  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  switch (style & 0xF0) {
    case kMbIconError: flags |= SDL_MESSAGEBOX_ERROR; break;
    case kMbIconWarning: flags |= SDL_MESSAGEBOX_WARNING; break;
    case kMbIconQuestion:
    case kMbIconInformation: flags |= SDL_MESSAGEBOX_INFORMATION; break;
  }
  const SDL_MessageBoxButtonData okButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
  const SDL_MessageBoxButtonData yesNoButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "はい"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "いいえ"}};

  std::lock_guard dialogLock(dialogMutex_);
  // SDL's message box touches SDL's keyboard, mouse and window state before and after it runs; the
  // video lock keeps the main thread out of SDL meanwhile. A box from another thread has no owner,
  // so it never reads a window the main thread may be closing.
  std::lock_guard videoLock(videoMutex_);
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = owned && OnMainThread() ? window_ : nullptr;
  // SDL's box has no always-on-top of its own, but it stays above its parent: a one-pixel parent that
  // is always on top, under the middle of the box, lifts the box into the top layer with it.
  SDL_Window* topParent = nullptr;
  if (!data.window && (style & kMbTopMost) && OnMainThread()) {
    topParent = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1, 1,
                                 SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
                                     SDL_WINDOW_UTILITY);
    data.window = topParent;
  }
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = yesNo ? 2 : 1;
  data.buttons = yesNo ? yesNoButtons : okButtons;
  int pressed = -1;
  {
    const BoxCloser closer;
    const bool shown = SDL_ShowMessageBox(&data, &pressed) == 0;
    if (closer.closed())
      std::fprintf(stderr, "platform: the session is ending; the box was closed: %s\n", text.c_str());
    else if (!shown)
      std::fprintf(stderr, "platform: message box failed (%s): %s\n", SDL_GetError(), text.c_str());
    if (!shown || closer.closed()) pressed = -1;
  }
  if (topParent) SDL_DestroyWindow(topParent);
  // A box closed without a button answers as its escape button would.
  if (pressed != kIdOk && pressed != kIdYes && pressed != kIdNo) pressed = yesNo ? kIdNo : kIdOk;
  return pressed;
}

// ---- shell ----------------------------------------------------------------------------------

bool SdlBackend::StartDesktopOpener(const std::string& target) {
  // xdg-open would read a leading dash as an option of its own.
  if (target.empty() || target[0] == '-') return false;
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  children_.push_back(pid);
  return true;
}

void SdlBackend::ReapChildren() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || r < 0;
  });
}

bool SdlBackend::OpenWithDesktop(const std::string& target) {
  std::lock_guard lock(videoMutex_);
  return StartDesktopOpener(target);
}

bool SdlBackend::ExploreFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(videoMutex_);
  return StartDesktopOpener(folder.string());
}

// ---- desktop and drives ---------------------------------------------------------------------

DesktopSize SdlBackend::GetDesktopSize() {
  std::lock_guard lock(videoMutex_);
  int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return DesktopSize{};
  return DesktopSize{mode.w, mode.h};
}

DriveType SdlBackend::GetDriveTypeOf(const std::filesystem::path& folder) {
  return DriveTypeOfFolder(ReadSystemMounts(), folder);
}

std::vector<DriveInfo> SdlBackend::ListDrives() { return ListSystemDrives(); }

std::filesystem::path SdlBackend::GetKnownFolder(KnownFolder folder) { return SystemKnownFolder(folder); }

std::filesystem::path SdlBackend::ExecutableFolder() { return SystemExecutableFolder(); }

}  // namespace platform
