// The audio device, its channels and the sound requests.
#pragma once
#include <array>
#include <cstdint>

#include "platform/window.h"

// Sound settings by setting index: 1 music, 2 sound effects, 3 + ch the voice of character ch (0..20).
// Entries 33 to 37 of gSoundLevel carry run-time state of the music and auto mode.
extern std::array<uint8_t, 32> gSoundOn;
extern std::array<int32_t, 40> gSoundLevel;
extern int32_t gLastSpeaker;  // the character of the voice last requested

// False only when no audio device can be started.
bool InitAudio(platform::WindowHandle window);
void ReleaseAudio();
// Mutes the music while the window is inactive and restores its level when it is active again.
void UpdateBgmOnActivation(bool active);
