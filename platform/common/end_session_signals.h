// Inside the platform layer: the message loop's side of InstallEndSessionSignals.
#pragma once
#include "platform/window.h"

namespace platform {

// The signal recorded since the last call, as a kMsgEndSession message; false when none came.
bool TakeEndSessionMessage(Message& message);
// True from the first end-session signal on, for the rest of the process: a box that waits for the
// player must not hold the end up.
bool EndSessionRequested();
// Becomes readable when an end-session signal comes (each signal writes a byte); -1 before the
// signals are taken.
int EndSessionWakeFd();

}  // namespace platform
