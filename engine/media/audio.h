// The audio device, its channels and the sound requests.
#pragma once
#include "platform/window.h"

// False only when no audio device can be started.
bool InitAudio(platform::WindowHandle window);
void ReleaseAudio();
// Mutes the music while the window is inactive and restores its level when it is active again.
void UpdateBgmOnActivation(bool active);
