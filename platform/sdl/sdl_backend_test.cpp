// The backend on SDL's dummy video driver: no display needed. Events are pushed into SDL's
// queue as a window system would deliver them, and the presented picture is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <thread>
#include <vector>

#include "platform/key_filter.h"
#include "platform/platform.h"
#include "platform/sdl_backend.h"
#include "sdl_backend_class.h"

namespace platform {
namespace {

intptr_t NoProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }
bool Down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

class SdlBackendNoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The software renderer draws into memory that reads back exactly.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    ASSERT_TRUE(InstallSdlBackend());
    RegisterWindowClass("Smoke", NoProc);
    window_ = CreateGameWindow("Smoke", "t", kWsClipChildren | kWsSysMenu | kWsMinimizeBox, 10, 20, 800, 600);
    ASSERT_NE(window_, kNoWindow);
    backend_ = &static_cast<SdlBackend&>(CurrentBackend());
    Drain();
  }
  void TearDown() override { InstallBackend(nullptr); }

  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (PeekMessage(m)) out.push_back(m);
    return out;
  }
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
  SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(backend_->window());
    e.window.event = uint8_t(id);
    return e;
  }
  SDL_Event Key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
  }
  SDL_Event Button(bool down, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  SDL_Event Wheel(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
  }

  WindowHandle window_ = kNoWindow;
  SdlBackend* backend_ = nullptr;
};

struct Expected {
  uint32_t id;
  uintptr_t wParam;
  intptr_t lParam;
};

TEST_F(SdlBackendNoDisplay, EventsBecomeTheEnginesMessages) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<Expected> want;
  };
  auto point = [](int x, int y) { return intptr_t((y << 16) | x); };
  const Case kCases[] = {
      {"focus", {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, {{kMsgActivate, MakeWParam(1, 0), 0}}},
      {"focus again says nothing", {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, {}},
      {"minimise", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {{kMsgActivate, MakeWParam(0, 1), 0}}},
      {"restore", {WindowEvent(SDL_WINDOWEVENT_RESTORED)}, {{kMsgActivate, MakeWParam(1, 0), 0}}},
      {"focus lost", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {{kMsgActivate, MakeWParam(0, 0), 0}}},
      {"close box", {WindowEvent(SDL_WINDOWEVENT_CLOSE)}, {{kMsgSysCommand, kScClose, 0}}},
      {"quit request", {SDL_Event{SDL_QUIT}}, {{kMsgSysCommand, kScClose, 0}}},
      {"letter", {Key(true, SDL_SCANCODE_A, SDLK_a), Key(false, SDL_SCANCODE_A, SDLK_a)}, {{kMsgKeyUp, 'A', 0}}},
      {"right ctrl", {Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL), Key(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL)},
       {{kMsgKeyUp, kVkControl, 0}}},
      {"alt held: a system key", {Key(false, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT)}, {}},
      {"F10: a system key", {Key(false, SDL_SCANCODE_F10, SDLK_F10)}, {}},
      {"left click", {Button(true, SDL_BUTTON_LEFT, 123, 45), Button(false, SDL_BUTTON_LEFT, 123, 45)},
       {{kMsgLButtonDown, 0, point(123, 45)}}},
      {"right click", {Button(true, SDL_BUTTON_RIGHT, 799, 599)}, {{kMsgRButtonDown, 0, point(799, 599)}}},
      {"middle click", {Button(true, SDL_BUTTON_MIDDLE, 5, 5)}, {}},
      {"wheel up", {Wheel(1, false)}, {{kMsgMouseWheel, MakeWParam(0, 120), 0}}},
      {"wheel down two", {Wheel(-2, false)}, {{kMsgMouseWheel, MakeWParam(0, uint16_t(-240)), 0}}},
      {"natural scrolling", {Wheel(1, true)}, {{kMsgMouseWheel, MakeWParam(0, uint16_t(-120)), 0}}},
  };
  for (const Case& c : kCases) {
    for (const SDL_Event& e : c.events) Push(e);
    std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].window, window_) << c.what;
      EXPECT_EQ(got[i].id, c.want[i].id) << c.what;
      EXPECT_EQ(got[i].wParam, c.want[i].wParam) << c.what;
      EXPECT_EQ(got[i].lParam, c.want[i].lParam) << c.what;
    }
  }
}

TEST_F(SdlBackendNoDisplay, KeyStateFollowsTheEvents) {
  Push(Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  Push(Key(true, SDL_SCANCODE_Q, SDLK_a));  // French layout: this key types A
  Push(Button(true, SDL_BUTTON_RIGHT, 1, 1));
  Drain();
  EXPECT_TRUE(Down(kVkControl));
  EXPECT_TRUE(Down(kVkLControl));
  EXPECT_FALSE(Down(kVkRControl));
  EXPECT_TRUE(Down('A'));
  EXPECT_FALSE(Down('Q'));
  EXPECT_TRUE(Down(kVkRButton));
  EXPECT_EQ(GetKeyState(kVkControl), int16_t(0xFF80));
  // The release goes to the code the key went down with, even if the layout changed between.
  Push(Key(false, SDL_SCANCODE_Q, SDLK_q));
  Push(Key(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  Drain();
  EXPECT_FALSE(Down('A'));
  EXPECT_FALSE(Down(kVkControl));
  EXPECT_FALSE(Down(kVkRButton));
  EXPECT_FALSE(Down(-1));
  EXPECT_FALSE(Down(256));
}

// A key or button that goes down and up between two polls reads as down for the poll after it, and
// only that one; the state at this moment never had it.
TEST_F(SdlBackendNoDisplay, ATapBetweenTwoPollsCountsForOnePoll) {
  struct Case {
    const char* what;
    SDL_Event down, up;
    int vk;
  };
  const Case kCases[] = {
      {"left Ctrl", Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL), Key(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL), kVkControl},
      {"Esc", Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), Key(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), kVkEscape},
      {"PageUp", Key(true, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Key(false, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), kVkPrior},
      {"left button", Button(true, SDL_BUTTON_LEFT, 1, 1), Button(false, SDL_BUTTON_LEFT, 1, 1), kVkLButton},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PollKeys();
    Push(c.down);
    Push(c.up);
    Drain();
    EXPECT_FALSE(Down(c.vk));
    PollKeys();
    EXPECT_EQ(GetKeyState(c.vk), int16_t(0xFF80));
    PollKeys();
    EXPECT_EQ(GetKeyState(c.vk), 0);
  }
}

// The key filter sees each key event first, with Alt as the event's flag; what it swallows leaves no
// key state and no message, and a held key let go while it swallows is no longer held.
std::vector<KeyEvent> gFiltered;
bool SwallowAltTab(const KeyEvent& e) {
  gFiltered.push_back(e);
  return e.vk == kVkTab && e.altDown;
}

TEST_F(SdlBackendNoDisplay, KeyFilterSwallowsBeforeTheEngineSeesTheKey) {
  gFiltered.clear();
  const KeyFilterHandle filter = InstallKeyFilter(SwallowAltTab);
  ASSERT_NE(filter, kNoKeyFilter);
  Push(Key(true, SDL_SCANCODE_TAB, SDLK_TAB));
  Drain();
  EXPECT_TRUE(Down(kVkTab));
  Push(Key(false, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT));  // let go while Alt is held
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(Down(kVkTab));
  Push(Key(true, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT));
  Push(Key(false, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT));
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(Down(kVkTab));
  ASSERT_EQ(gFiltered.size(), 4u);
  EXPECT_TRUE(gFiltered[0].down && !gFiltered[0].altDown);
  EXPECT_TRUE(!gFiltered[1].down && gFiltered[1].altDown);
  EXPECT_EQ(gFiltered[2].vk, kVkTab);
  // Without the filter the same keys reach the engine.
  EXPECT_TRUE(RemoveKeyFilter(filter));
  Push(Key(true, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT));
  Drain();
  EXPECT_TRUE(Down(kVkTab));
  EXPECT_EQ(gFiltered.size(), 4u);
}

TEST_F(SdlBackendNoDisplay, WindowKeepsTheEnginesSizeAndStyle) {
  EXPECT_EQ(GetSystemMetric(SystemMetric::CaptionHeight), 0);
  Rect r = GetWindowRect(window_);
  EXPECT_EQ(r.Width(), 800);
  EXPECT_EQ(r.Height(), 600);
  EXPECT_TRUE(GetWindowStyle(window_) & kWsCaption);  // an overlapped window has a caption
  SetWindowPos(window_, 50, 60, 0, 0, kSwpNoSize);
  r = GetWindowRect(window_);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.Width(), 800);
  SetWindowStyle(window_, kWsClipChildren);
  EXPECT_EQ(GetWindowStyle(window_), uint32_t(kWsClipChildren));
}

uint32_t ReadPixel(SDL_Renderer* renderer, int x, int y) {
  uint32_t pixel = 0;
  SDL_Rect one{x, y, 1, 1};
  SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  return pixel & 0xFFFFFF;
}

TEST_F(SdlBackendNoDisplay, FramesFromTheRenderThreadReachTheDisplay) {
  ASSERT_TRUE(CreatePresentDevice(window_, DisplaySettings{800, 600, true, 0}));
  std::vector<uint8_t> frame(800 * 600 * 4), movie(40 * 40 * 4);
  for (size_t i = 0; i < frame.size(); i += 4) frame[i] = 200, frame[i + 1] = 100, frame[i + 2] = 50, frame[i + 3] = 255;
  // The movie's shown part, its top-left 20 x 10, is half-transparent red; the rest is green that
  // must never reach the display.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = &movie[size_t(y * 40 + x) * 4];
      bool shown = x < 20 && y < 10;
      p[0] = 0, p[1] = shown ? 0 : 255, p[2] = shown ? 250 : 0, p[3] = shown ? 128 : 255;
    }
  PresentRequest request;
  request.frame = Picture{frame.data(), 800, 600, 800 * 4};
  request.movie = Picture{movie.data(), 40, 40, 40 * 4};
  request.movieSrcWidth = 20;
  request.movieSrcHeight = 10;
  request.movieX = 100;
  request.movieY = 200;
  PresentStatus status = PresentStatus::DeviceLost;
  std::thread renderThread([&] { status = Present(request); });
  renderThread.join();
  EXPECT_EQ(status, PresentStatus::Ok);
  // The copy was taken: the caller may reuse its buffer at once.
  std::fill(frame.begin(), frame.end(), uint8_t(0));
  Drain();
  SDL_Renderer* r = backend_->renderer();
  EXPECT_EQ(ReadPixel(r, 5, 5), 0x3264C8u);
  for (auto [x, y] : {std::pair{105, 205}, std::pair{118, 208}}) {
    uint32_t blended = ReadPixel(r, x, y);
    EXPECT_NEAR(int(blended >> 16), (250 * 128 + 50 * 127) / 255, 2) << x << "," << y;
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 100 * 127 / 255, 2) << x << "," << y;
  }
  EXPECT_EQ(ReadPixel(r, 125, 205), 0x3264C8u);  // outside the movie's source width
  EXPECT_EQ(ReadPixel(r, 105, 215), 0x3264C8u);  // outside its source height
}

// The frame tick's wait shows the frame the render thread handed over, without a message poll.
TEST_F(SdlBackendNoDisplay, TheTicksWaitShowsTheHandedOverFrame) {
  ASSERT_TRUE(CreatePresentDevice(window_, DisplaySettings{800, 600, true, 0}));
  Drain();
  std::vector<uint8_t> frame(800 * 600 * 4);
  for (size_t i = 0; i < frame.size(); i += 4) frame[i] = 10, frame[i + 1] = 20, frame[i + 2] = 30, frame[i + 3] = 255;
  PresentRequest request;
  request.frame = Picture{frame.data(), 800, 600, 800 * 4};
  std::thread renderThread([&] { EXPECT_EQ(Present(request), PresentStatus::Ok); });
  renderThread.join();
  SleepPresenting(5);
  EXPECT_EQ(ReadPixel(backend_->renderer(), 5, 5), 0x1E140Au);
}

// Frames that changed in a few rows hand over only those rows: the display still shows each whole
// frame, also when the main thread takes two of them at once, after a picture it could not take, and
// when the window is exposed with nothing new.
TEST_F(SdlBackendNoDisplay, ChangedRowsReachTheDisplayWithTheRestOfTheFrame) {
  ASSERT_TRUE(CreatePresentDevice(window_, DisplaySettings{800, 600, true, 0}));
  Drain();
  std::vector<uint8_t> frame(800 * 600 * 4);
  auto paintRow = [&](int y, uint8_t blue) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = &frame[size_t(y * 800 + x) * 4];
      p[0] = blue, p[1] = 20, p[2] = 30, p[3] = 255;
    }
  };
  for (int y = 0; y < 600; ++y) paintRow(y, 10);
  auto present = [&](int first, int count, int pitch = 800 * 4, float offsetX = 0.0f) {
    PresentRequest request;
    request.frame = Picture{frame.data(), 800, 600, pitch};
    request.changedRowFirst = first;
    request.changedRowCount = count;
    request.offsetX = offsetX;
    std::thread renderThread([&] { EXPECT_EQ(Present(request), PresentStatus::Ok); });
    renderThread.join();
  };
  auto blueAt = [&](int y, int x = 400) { return int(ReadPixel(backend_->renderer(), x, y) & 0xFF); };
  struct Case {
    const char* name;
    std::function<void()> hand;
    std::vector<std::pair<int, int>> rowsBlue;  // row, blue on the display
    int x = 400;  // the column read
  };
  const Case kCases[] = {
      {"the first frame, whole", [&] { present(0, -1); }, {{0, 10}, {599, 10}}},
      {"one row", [&] { paintRow(100, 40), present(100, 1); }, {{99, 10}, {100, 40}, {101, 10}}},
      {"two frames taken at once",
       [&] { paintRow(50, 60), present(50, 1), paintRow(599, 70), present(599, 1); },
       {{50, 60}, {100, 40}, {599, 70}, {300, 10}}},
      // A picture the backend cannot take: the next one is taken whole, whatever rows it names.
      {"after a picture not taken",
       [&] { paintRow(200, 80), present(200, 1, 10), paintRow(400, 90), present(400, 1); },
       {{200, 80}, {400, 90}, {50, 60}}},
      {"rows past the frame's end are clipped", [&] { paintRow(598, 100), present(598, 50); }, {{598, 100}, {599, 70}}},
      // The window's picture drawn with the frame moved has a black bar where the frame lay before:
      // the frame in place again is drawn whole, though one row changed.
      {"in place again after it was moved",
       [&] { present(0, 0, 800 * 4, 100.0f), SleepPresenting(5), paintRow(250, 110), present(250, 1); },
       {{250, 110}, {249, 10}, {100, 40}},
       50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.hand();
    SleepPresenting(5);
    for (auto [y, blue] : c.rowsBlue) EXPECT_EQ(blueAt(y, c.x), blue) << "row " << y;
  }
  // The window exposed: the picture is drawn again with nothing new handed over.
  SDL_Renderer* r = backend_->renderer();
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  SDL_RenderClear(r);
  ASSERT_EQ(blueAt(300), 255);
  Push(WindowEvent(SDL_WINDOWEVENT_EXPOSED));
  Drain();
  EXPECT_EQ(blueAt(300), 10);
  EXPECT_EQ(blueAt(100), 40);
}

// What the picture does not cover is black, also where an earlier, larger or unmoved picture lay.
TEST_F(SdlBackendNoDisplay, WhatThePictureLeavesIsBlack) {
  ASSERT_TRUE(CreatePresentDevice(window_, DisplaySettings{800, 600, true, 0}));
  Drain();
  std::vector<uint8_t> white(800 * 600 * 4, 0xFF);
  struct Case {
    const char* name;
    int width, height;
    float scale, offsetX;
    std::vector<std::pair<int, int>> blackAt, whiteAt;
  };
  const Case kCases[] = {
      {"the whole output", 800, 600, 1.0f, 0.0f, {}, {{0, 0}, {799, 599}}},
      {"a smaller frame", 400, 300, 1.0f, 0.0f, {{400, 0}, {0, 300}, {799, 599}}, {{399, 299}}},
      {"the whole frame moved right", 800, 600, 1.0f, 100.0f, {{50, 300}}, {{100, 0}, {799, 599}}},
      {"the whole frame scaled down", 800, 600, 0.5f, 0.0f, {{400, 300}}, {{399, 299}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PresentRequest request;
    request.frame = Picture{white.data(), c.width, c.height, 800 * 4};
    request.scale = c.scale;
    request.offsetX = c.offsetX;
    std::thread renderThread([&] { EXPECT_EQ(Present(request), PresentStatus::Ok); });
    renderThread.join();
    SleepPresenting(5);
    for (auto [x, y] : c.blackAt) EXPECT_EQ(ReadPixel(backend_->renderer(), x, y), 0u) << x << "," << y;
    for (auto [x, y] : c.whiteAt) EXPECT_EQ(ReadPixel(backend_->renderer(), x, y), 0xFFFFFFu) << x << "," << y;
  }
}

TEST_F(SdlBackendNoDisplay, ADeviceResetIsReportedUntilTheEngineResets) {
  std::vector<uint8_t> frame(8 * 8 * 4, 0xFF);
  PresentRequest request;
  request.frame = Picture{frame.data(), 8, 8, 32};
  EXPECT_EQ(Present(request), PresentStatus::DeviceLost);  // no device yet
  ASSERT_TRUE(CreatePresentDevice(window_, DisplaySettings{800, 600, true, 0}));
  EXPECT_EQ(Present(request), PresentStatus::Ok);
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  Push(reset);
  Drain();
  EXPECT_EQ(Present(request), PresentStatus::DeviceLost);
  EXPECT_EQ(PresentAgain(), PresentStatus::DeviceLost);
  EXPECT_EQ(TestCooperativeLevel(), PresentStatus::DeviceNotReset);
  ASSERT_TRUE(ResetPresentDevice(DisplaySettings{800, 600, true, 0}));
  EXPECT_EQ(TestCooperativeLevel(), PresentStatus::Ok);
  EXPECT_EQ(Present(request), PresentStatus::Ok);
  EXPECT_EQ(PresentAgain(), PresentStatus::Ok);
  Drain();
  ReleasePresentDevice();
  EXPECT_FALSE(HasPresentDevice());
  EXPECT_EQ(Present(request), PresentStatus::DeviceLost);
  EXPECT_FALSE(ResetPresentDevice(DisplaySettings{}));
}

}  // namespace
}  // namespace platform
