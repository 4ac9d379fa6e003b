// The sound switches and levels that the settings file stores and the sound requests read. State
// only: the sound itself is in engine/media/audio.h.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/shared_value.h"

// Sound settings by setting index: 1 music, 2 sound effects, 3 + ch the voice of character ch (0..20).
// Entries 33 to 37 of gSoundLevel carry run-time state of the music and auto mode. The settings
// screen changes them without gEngineLock while the render thread draws them.
inline std::array<SharedUint8, 32> gSoundOn{};
inline std::array<SharedInt32, 40> gSoundLevel{};
inline SharedInt32& gBgmFadeTime = gSoundLevel[33];      // ms
inline SharedInt32& gCurrentBgm = gSoundLevel[34];       // music the script last started, 0 none
inline SharedInt32& gBgmFadeState = gSoundLevel[35];     // 1 fade out, 2 stop at the next frame
inline SharedInt32& gAutoAdvanceFrom = gSoundLevel[36];  // ms stamp auto mode counts its delay from
inline SharedInt32& gAutoAdvanceDelay = gSoundLevel[37];
