// Inside the platform layer: the message loop's side of InstallEndSessionSignals.
#pragma once
#include "platform/window.h"

namespace platform {

// The signal recorded since the last call, as a kMsgEndSession message; false when none came.
bool TakeEndSessionMessage(Message& message);

}  // namespace platform
