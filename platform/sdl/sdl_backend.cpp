#include "platform/sdl_backend.h"

namespace platform {
bool InstallSdlBackend() { return false; }
}  // namespace platform
