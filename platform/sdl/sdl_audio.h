// The real audio device: SDL's default output at stereo, 44,100 Hz, signed 16-bit, whose callback
// pulls from a mixer. It needs no window, and runs under SDL_AUDIODRIVER=dummy or =disk
// (SDL_DISKAUDIOFILE) without hardware.
#pragma once
#include <memory>

namespace platform {

class AudioMixer;

// Opens the device with a fresh mixer (true when it is already open); false when SDL has no usable
// audio output. Main thread only, like the SDL backend's other calls.
bool StartSdlAudio();
// The same on SDL's dummy driver, whatever SDL_AUDIODRIVER names: its thread pulls the mixer at the
// device's pace and the sound goes nowhere.
bool StartSdlNullAudio();
// Closes the device, waiting for a callback that is running. Buffers keep their state.
void StopSdlAudio();
// The mixer the open device plays; null while it is closed.
std::shared_ptr<AudioMixer> SdlAudioMixer();

}  // namespace platform
