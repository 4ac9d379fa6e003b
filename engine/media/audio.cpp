#include "engine/media/audio.h"

#include "engine/core/placeholder_calls.h"

std::array<uint8_t, 32> gSoundOn{};
std::array<int32_t, 40> gSoundLevel{};
int32_t gLastSpeaker = 0;

// Placeholder until the audio device is built: starts as a silent device.
bool InitAudio(platform::WindowHandle window) { return PlaceholderCall("InitAudio", 1) != 0; }

// Placeholder until the audio device is built.
void ReleaseAudio() { PlaceholderCall("ReleaseAudio", 0); }

// Placeholder until the audio device is built.
void UpdateBgmOnActivation(bool active) { PlaceholderCall("UpdateBgmOnActivation", 0, active ? "1" : "0"); }
