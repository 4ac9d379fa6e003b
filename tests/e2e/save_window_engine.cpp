// The real program for the save screen's window test: the SDL backend and the engine, with one
// stand-in. The message window's own button layout is not built yet, so a watcher puts its SAVE
// button record where that layout will put it while a page of the scenario waits; the player (xdotool)
// then clicks it as in the finished game.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/app/shell.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/shell_state.h"
#include "engine/state/window_layout.h"
#include "platform/sdl_backend.h"

int main() {
  if (!platform::InstallSdlBackend()) {
    std::fputs("save_window_engine: the display could not be opened\n", stderr);
    return 1;
  }
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      {
        std::lock_guard<std::recursive_mutex> lock(gEngineLock);
        if (gActiveBank == ScriptBankScenario && gGameMode == GameModeText && gClickWait > 0 && !gWindowLayout[2].shown)
          gWindowLayout[2] = {600, 560, 40, 20, 0, 0, 0, 0, 1};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const int code = RunEngine();
  done = true;
  watcher.join();
  return code;
}
