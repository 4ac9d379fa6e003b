// A real-window check of the SDL backend: a centred 800 x 600 window, a second thread presenting a
// test pattern through platform::Present about 30 times a second, and a message loop that prints
// every message it gets. Run: pim_sdl_smoke SECONDS [--wide-fullscreen | --dialog]
// --dialog: after two seconds the presenting thread asks a Yes/No question, as a worker of the
// engine may, while the main thread runs its loop.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl_backend.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr char kClass[] = "PimSmoke";

// Eight bars of 100 pixels over the top 400 rows: white, yellow, cyan, green, magenta, red, blue, black
// (red, green, blue).
constexpr uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

void Fill(std::vector<uint8_t>& bgra, int width, int x0, int y0, int w, int h, int r, int g, int b, int a) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
      p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(a);
    }
}

// The frame: bars above, dark grey below with an orange square moving right along rows 470..529.
void DrawFrame(std::vector<uint8_t>& bgra, int step) {
  for (int i = 0; i < 8; ++i) Fill(bgra, kWidth, i * 100, 0, 100, 400, kBars[i][0], kBars[i][1], kBars[i][2], 255);
  Fill(bgra, kWidth, 0, 400, kWidth, 200, 64, 64, 64, 255);
  // It wraps rather than bounces, so two pictures a moment apart never show it at the same place;
  // it stays left of x 590, clear of the movie's checks.
  Fill(bgra, kWidth, (step * 8) % 530, 470, 60, 60, 255, 128, 0, 255);
}

// The movie picture, 160 x 120, of which the top-left 120 x 90 is shown: opaque purple on the left,
// half-transparent red on the right; the rest is green that must never reach the screen.
void DrawMovie(std::vector<uint8_t>& bgra) {
  Fill(bgra, 160, 0, 0, 160, 120, 0, 255, 0, 255);
  Fill(bgra, 160, 0, 0, 60, 90, 128, 0, 255, 255);
  Fill(bgra, 160, 60, 0, 60, 90, 255, 0, 0, 128);
}

intptr_t SmokeWindowProc(platform::WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  using namespace platform;
  switch (id) {
    case kMsgCreate: std::printf("create\n"); break;
    case kMsgDestroy: std::printf("destroy\n"); break;
    case kMsgActivate:
      std::printf("activate active=%d minimized=%d\n", LowWord(wParam), HighWord(wParam));
      return 0;
    case kMsgSysCommand:
      if ((wParam & 0xFFF0) == kScClose) {
        // The engine asks before it quits; the smoke program only reports, and stays.
        std::printf("close box\n");
        return 0;
      }
      break;
    case kMsgKeyUp: std::printf("keyup 0x%02X\n", unsigned(wParam)); break;
    case kMsgLButtonDown:
    case kMsgRButtonDown: {
      int cx = 0, cy = 0;
      GetCursorClientPos(cx, cy);
      std::printf("%s %d,%d cursor %d,%d\n", id == kMsgLButtonDown ? "lbutton" : "rbutton",
                  int16_t(LowWord(uintptr_t(lParam))), int16_t(HighWord(uintptr_t(lParam))), cx, cy);
      return 0;
    }
    case kMsgMouseWheel: std::printf("wheel %d\n", int(int16_t(HighWord(wParam)))); return 0;
    default: std::printf("message %u\n", id); break;
  }
  return DefWindowProc(window, id, wParam, lParam);
}

volatile std::sig_atomic_t gTerminated = 0;

}  // namespace

int main(int argc, char** argv) {
  using namespace platform;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  bool wide = argc > 2 && std::strcmp(argv[2], "--wide-fullscreen") == 0;
  bool dialog = argc > 2 && std::strcmp(argv[2], "--dialog") == 0;
  if (!InstallSdlBackend()) return 2;
  if (!AcquireSingleInstance(kClass)) {
    std::printf("already running\n");
    return 3;
  }
  RegisterWindowClass(kClass, SmokeWindowProc);
  uint32_t style = kWsClipChildren | kWsSysMenu | kWsMinimizeBox;
  int outerW = kWidth + 2 * GetSystemMetric(SystemMetric::DialogFrameX);
  int outerH = kHeight + 2 * GetSystemMetric(SystemMetric::DialogFrameY) + GetSystemMetric(SystemMetric::CaptionHeight);
  WindowHandle window = CreateGameWindow(kClass, "pim smoke", style, 0, 0, outerW, outerH);
  if (window == kNoWindow) return 4;
  DisableInputMethod();
  Rect desktop = GetDesktopWindowRect(), rect = GetWindowRect(window);
  int x = desktop.right / 2 - rect.right / 2, y = desktop.bottom / 2 - rect.bottom / 2;
  if (!CreatePresentDevice(window, DisplaySettings{kWidth, kHeight, true, 0})) return 5;
  SetWindowPos(window, x, y, outerW, outerH, kSwpNoZOrder | kSwpNoActivate);
  ShowWindow(window, ShowCommand::Show);
  SetFocus(window);
  SetCursorShape(CursorShape::Engine);

  // The wide full screen as the engine makes it: a 1280 x 720 back buffer, the picture scaled by 1.2
  // and moved right by 160.
  float scale = 1.0f, offsetX = 0.0f;
  if (wide) {
    SetWindowStyle(window, GetWindowStyle(window) & ~(kWsCaption | kWsMinimizeBox));
    if (!ResetPresentDevice(DisplaySettings{1280, 720, false, 60})) return 6;
    scale = 1.2f;
    offsetX = 160.0f;
  }
  rect = GetWindowRect(window);
  DesktopSize size = GetDesktopSize();
  std::printf("desktop %dx%d\n", size.width, size.height);
  std::printf("window %d,%d %dx%d\n", rect.left, rect.top, rect.Width(), rect.Height());

  std::atomic<bool> stop{false};
  std::atomic<int> presented{0}, lost{0};
  std::thread renderer([&] {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4), movie(160 * 120 * 4);
    DrawMovie(movie);
    for (int step = 0; !stop.load(); ++step) {
      if (dialog && step == 60) {
        // Shift-JIS for "続けますか？" and "確認", as the engine passes its texts.
        int answer = MessageBox(1, "\x91\xb1\x82\xaf\x82\xdc\x82\xb7\x82\xa9\x81\x48", "\x8a\x6d\x94\x46",
                                kMbYesNo | kMbIconQuestion);
        std::printf("dialog answered %d\n", answer);
      }
      DrawFrame(frame, step);
      PresentRequest request;
      request.frame = Picture{frame.data(), kWidth, kHeight, kWidth * 4};
      request.scale = scale;
      request.offsetX = offsetX;
      request.smooth = wide;
      request.movie = Picture{movie.data(), 160, 120, 160 * 4};
      request.movieSrcWidth = 120;
      request.movieSrcHeight = 90;
      request.movieX = 600 * scale + offsetX;
      request.movieY = 420 * scale;
      if (Present(request) == PresentStatus::Ok)
        ++presented;
      else
        ++lost;
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  });

  // SIGTERM ends the run early but in order, so that a test done with its checks need not wait out
  // the time it allowed a loaded machine.
  std::signal(SIGTERM, [](int) { gTerminated = 1; });
  uint32_t end = TimeMs() + uint32_t(seconds * 1000);
  while (int32_t(TimeMs() - end) < 0 && !gTerminated) {
    Message message;
    if (PeekMessage(message))
      DispatchMessage(message);
    else
      Sleep(5);
  }
  stop = true;
  renderer.join();
  std::printf("presented %d lost %d\n", presented.load(), lost.load());
  ReleasePresentDevice();
  DestroyGameWindow(window);
  return presented.load() > 0 ? 0 : 7;
}
