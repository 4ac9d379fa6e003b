#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <span>

#include "platform/common/audio_mixer.h"

namespace platform {
namespace {

SDL_AudioDeviceID gDevice = 0;
// Read by the engine's threads through CreateSoundBuffer, written on the main thread.
std::mutex gMixerMutex;
std::shared_ptr<AudioMixer> gMixer;

void PullFromMixer(void* mixer, Uint8* stream, int length) {
  static_cast<AudioMixer*>(mixer)->Mix(
      std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 2));
}

}  // namespace

bool StartSdlAudio() {
  if (gDevice) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "audio: %s\n", SDL_GetError());
    return false;
  }
  auto mixer = std::make_shared<AudioMixer>();
  SDL_AudioSpec want{};
  want.freq = kAudioFrequency;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // 512 frames (11.6 ms) a callback keeps the play cursors fine-grained and the latency low.
  want.samples = 512;
  want.callback = PullFromMixer;
  want.userdata = mixer.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, so the mixer's format holds.
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!gDevice) {
    std::fprintf(stderr, "audio: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  {
    std::lock_guard lock(gMixerMutex);
    gMixer = std::move(mixer);
  }
  SDL_PauseAudioDevice(gDevice, 0);
  return true;
}

bool StartSdlNullAudio() {
  if (gDevice) return true;
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const bool started = StartSdlAudio();
  // A later start asks for the real device again.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return started;
}

void StopSdlAudio() {
  if (!gDevice) return;
  // Closing joins the callback thread, so the mixer it points at is still alive until then.
  SDL_CloseAudioDevice(gDevice);
  gDevice = 0;
  {
    std::lock_guard lock(gMixerMutex);
    gMixer.reset();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<AudioMixer> SdlAudioMixer() {
  std::lock_guard lock(gMixerMutex);
  return gMixer;
}

}  // namespace platform
