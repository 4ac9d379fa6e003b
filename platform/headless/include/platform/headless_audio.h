// Test controls of the headless audio device. Its clock is the virtual clock: from the moment the
// device opens, the mixer has taken floor(elapsed ms x 44.1) frames, so a cursor moves exactly
// 441 frames every 10 ms of Sleep or Advance. The mix is computed as the real device would play it
// and can be kept for inspection.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/audio.h"

namespace platform {

// While false, OpenAudioDevice fails as on a machine without a sound device.
void SetHeadlessAudioAvailable(bool available);
// Frames the device has mixed since it opened.
uint64_t HeadlessAudioFramesMixed();
// From now on keeps the most recent `frames` frames of the mix (0 keeps nothing, the default).
void KeepHeadlessAudioOutput(size_t frames);
// The kept mix, interleaved left and right, oldest first; cleared by ClearHeadlessAudioOutput.
std::vector<int16_t> HeadlessAudioOutput();
void ClearHeadlessAudioOutput();
// Runs on the main thread before each mix, outside the device's lock. The mix follows the virtual clock while
// the decoders fill their buffers on threads of their own, in real time: a test that listens to the mix lets
// them finish here, or a decoder held up on a busy machine leaves silence where its sound is. Cleared by a new
// backend.
void SetHeadlessAudioBeforeMix(std::function<void()> wait);
// Every buffer that exists on the open device, oldest first.
std::vector<SoundBufferPtr> HeadlessAudioBuffers();

// Root mean square of 16-bit samples (every `stride`-th one from `first`), for level checks.
inline double SampleRms(std::span<const int16_t> samples, size_t first = 0, size_t stride = 1) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = first; i < samples.size(); i += stride, ++count) sum += double(samples[i]) * samples[i];
  return count ? std::sqrt(sum / double(count)) : 0.0;
}

}  // namespace platform
