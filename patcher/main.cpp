// The installer-patcher program: the real backend, then the upgrade with the engine it carries.
#include <cstdio>

#include "patcher/embedded_engine.h"
#include "patcher/patcher.h"
#include "platform/sdl_backend.h"

int main() {
  if (!platform::InstallSdlBackend()) {
    std::fputs("Pim0738_Patch: the display could not be opened\n", stderr);
    return 1;
  }
  return RunPatcher(EmbeddedEngine());
}
