// The audio free functions: the device comes from the installed backend, the buffers from its mixer.
#include "platform/audio.h"

#include "platform/backend.h"
#include "platform/common/audio_mixer.h"

namespace platform {

bool OpenAudioDevice() { return CurrentBackend().OpenAudioDevice(); }
bool OpenNullAudioDevice() { return CurrentBackend().OpenNullAudioDevice(); }
void CloseAudioDevice() { CurrentBackend().CloseAudioDevice(); }
bool AudioDeviceOpen() { return CurrentBackend().AudioDeviceMixer() != nullptr; }

SoundBufferPtr CreateSoundBuffer(uint32_t bytes, int channels, int frequency) {
  std::shared_ptr<AudioMixer> mixer = CurrentBackend().AudioDeviceMixer();
  if (!mixer) return nullptr;
  return mixer->CreateBuffer(bytes, channels, frequency);
}

}  // namespace platform
