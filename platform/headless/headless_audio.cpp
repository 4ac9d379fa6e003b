/*
 * Runs a sound device that plays nowhere: opening it creates a mixer, and each move of the clock
 * pulls from that mixer the frames due since opening. One process-wide record behind a mutex holds
 * the mixer, the frame count and the kept samples, and both the backend methods and the test
 * controls work on it. A null mixer means closed, and advancing then does nothing.
 */
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/common/audio_mixer.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"

namespace platform {
namespace {

struct HeadlessAudioDevice {
  std::mutex mutex;
  bool available = true;
  std::shared_ptr<AudioMixer> mixer;  // null while closed
  uint32_t openedAtMs = 0;
  uint64_t framesMixed = 0;
  // Counted in stereo frames, while kept holds samples, two to a frame; 0 turns keeping off.
  size_t keepFrames = 0;
  std::vector<int16_t> kept;
  std::vector<int16_t> scratch = std::vector<int16_t>(2 * AudioMixer::kChunkFrames);
  std::function<void()> beforeMix;
};

HeadlessAudioDevice& Device() {
  static HeadlessAudioDevice device;
  return device;
}

// The caller must hold the device mutex.
void KeepMixed(HeadlessAudioDevice& d, std::span<const int16_t> mixed) {
  if (d.keepFrames == 0) return;
  d.kept.insert(d.kept.end(), mixed.begin(), mixed.end());
  // Trimmed in large steps so that keeping a long run stays linear.
  size_t limit = 2 * d.keepFrames;
  // With keepFrames at 100 the limit is 200 samples: kept grows to at least 400 before it is cut
  // to the newest 200, so readers must trim once more.
  if (d.kept.size() >= 2 * limit) d.kept.erase(d.kept.begin(), d.kept.end() - ptrdiff_t(limit));
}

}  // namespace

void ResetHeadlessAudio() {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  d.available = true;
  d.mixer.reset();
  d.framesMixed = 0;
  d.keepFrames = 0;
  d.kept.clear();
  d.beforeMix = nullptr;
}

void AdvanceHeadlessAudio(uint32_t nowMs) {
  HeadlessAudioDevice& d = Device();
  std::function<void()> beforeMix;
  {
    std::lock_guard lock(d.mutex);
    if (!d.mixer) return;
    beforeMix = d.beforeMix;
  }
  // Runs on a copy with the mutex released, so the hook may call functions here that lock it.
  if (beforeMix) beforeMix();
  std::lock_guard lock(d.mutex);
  // The device may have been closed while the lock was released.
  if (!d.mixer) return;
  // Counted from the opening time rather than per step, so rounding never adds up: 1 ms gives 44
  // frames, 10 ms gives 441. Widening before the multiplication avoids 32-bit overflow.
  uint64_t due = uint64_t(nowMs - d.openedAtMs) * kAudioFrequency / 1000;
  while (d.framesMixed < due) {
    size_t n = size_t(std::min<uint64_t>(due - d.framesMixed, AudioMixer::kChunkFrames));
    std::span<int16_t> chunk(d.scratch.data(), 2 * n);
    d.mixer->Mix(chunk);
    KeepMixed(d, chunk);
    d.framesMixed += n;
  }
}

bool HeadlessBackend::OpenAudioDevice() {
  uint32_t now = TimeMs();
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  // An open device keeps its mixer and start time, even if it has since been made unavailable.
  if (d.mixer) return true;
  if (!d.available) return false;
  d.mixer = std::make_shared<AudioMixer>();
  d.openedAtMs = now;
  d.framesMixed = 0;
  AddTrace("OpenAudioDevice");
  return true;
}

// The headless device is silent already: the null output is the same device, there whether or not
// a sound device is.
bool HeadlessBackend::OpenNullAudioDevice() {
  uint32_t now = TimeMs();
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  if (d.mixer) return true;
  d.mixer = std::make_shared<AudioMixer>();
  d.openedAtMs = now;
  d.framesMixed = 0;
  AddTrace("OpenNullAudioDevice");
  return true;
}

void HeadlessBackend::CloseAudioDevice() {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  if (d.mixer) AddTrace("CloseAudioDevice");
  d.mixer.reset();
}

// The caller shares ownership, so the mixer outlives a close for as long as it is held.
std::shared_ptr<AudioMixer> HeadlessBackend::AudioDeviceMixer() {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  return d.mixer;
}

// ---- test controls --------------------------------------------------------------------------

void SetHeadlessAudioAvailable(bool available) {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  // Affects later opens only; a device already open stays open.
  d.available = available;
}

uint64_t HeadlessAudioFramesMixed() {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  return d.framesMixed;
}

void KeepHeadlessAudioOutput(size_t frames) {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  d.keepFrames = frames;
  if (frames == 0) d.kept.clear();
}

std::vector<int16_t> HeadlessAudioOutput() {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  size_t limit = 2 * d.keepFrames;
  if (d.kept.size() <= limit) return d.kept;
  return std::vector<int16_t>(d.kept.end() - ptrdiff_t(limit), d.kept.end());
}

void ClearHeadlessAudioOutput() {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  d.kept.clear();
}

void SetHeadlessAudioBeforeMix(std::function<void()> wait) {
  HeadlessAudioDevice& d = Device();
  std::lock_guard lock(d.mutex);
  d.beforeMix = std::move(wait);
}

std::vector<SoundBufferPtr> HeadlessAudioBuffers() {
  std::shared_ptr<AudioMixer> mixer;
  {
    HeadlessAudioDevice& d = Device();
    std::lock_guard lock(d.mutex);
    // Sharing the pointer keeps the mixer alive while its buffers are listed outside the lock.
    mixer = d.mixer;
  }
  return mixer ? mixer->Buffers() : std::vector<SoundBufferPtr>{};
}

}  // namespace platform
