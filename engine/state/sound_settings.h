// The sound switches and levels that the settings file stores and the sound requests read. State
// only: the sound itself is in engine/media/audio.h.
#pragma once
#include <array>
#include <cstdint>

// Sound settings by setting index: 1 music, 2 sound effects, 3 + ch the voice of character ch (0..20).
// Entries 33 to 37 of gSoundLevel carry run-time state of the music and auto mode.
inline std::array<uint8_t, 32> gSoundOn{};
inline std::array<int32_t, 40> gSoundLevel{};
inline int32_t& gBgmFadeTime = gSoundLevel[33];      // ms
inline int32_t& gCurrentBgm = gSoundLevel[34];       // music the script last started, 0 none
inline int32_t& gBgmFadeState = gSoundLevel[35];     // 1 fade out, 2 stop at the next frame
inline int32_t& gAutoAdvanceFrom = gSoundLevel[36];  // ms stamp auto mode counts its delay from
inline int32_t& gAutoAdvanceDelay = gSoundLevel[37];
