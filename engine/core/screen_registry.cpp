#include "engine/core/screen_registry.h"

namespace {
// Empty until the start-up or the reset for a run registers the screen table.
constinit ScreenRegistration gRegistration{};
}  // namespace

ScreenRegistration RegisterScreens(const ScreenRegistration& registration) {
  const ScreenRegistration previous = gRegistration;
  gRegistration = registration;
  return previous;
}

const ScreenHandlers* RegisteredScreen(int32_t mode) {
  return gRegistration.screenForMode ? gRegistration.screenForMode(mode) : nullptr;
}

void InitScreensWithFrameBuffers() {
  if (gRegistration.initWithFrameBuffers) gRegistration.initWithFrameBuffers();
}

void FreeScreensWithFrameBuffers() {
  if (gRegistration.freeWithFrameBuffers) gRegistration.freeWithFrameBuffers();
}

void AskToQuit() {
  if (gRegistration.askToQuit) gRegistration.askToQuit();
}
