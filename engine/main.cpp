// The program: installs the real backend and runs the engine.
#include <cstdio>

#include "engine/app/shell.h"
#include "platform/sdl_backend.h"

int main() {
  if (!platform::InstallSdlBackend()) {
    std::fputs("Pim0738: the display could not be opened\n", stderr);
    return 1;
  }
  return RunEngine();
}
