// The real backend: SDL2 window, input, presentation and message boxes.
#pragma once
#include <memory>

#include "platform/backend.h"

namespace platform {

// Installs the SDL backend. False when SDL cannot start (no display).
bool InstallSdlBackend();

}  // namespace platform
