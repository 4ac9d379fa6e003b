/*
 * Mixes 16-bit PCM buffers in software into one interleaved stereo stream. A buffer is created
 * through the mixer, filled by its owner and started; each mix pass then adds the playing buffers
 * into a float scratch chunk and clamps the sums to 16-bit output. The mixer lists buffers by raw
 * pointer, while each buffer shares ownership of the mixer and removes itself when destroyed. A
 * pass takes the mixer's lock first and a buffer's lock second, so code holding a buffer's lock
 * must not call back into the mixer.
 */
#include "platform/common/audio_mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform {

// Buffers hold the PCM bytes as written; reading them as int16_t needs a little-endian host.
static_assert(std::endian::native == std::endian::little);

// Dividing by 2000 turns hundredths of a decibel into an amplitude exponent: -2000 gives 10^-1 =
// 0.1. Positive input is capped at full amplitude.
float VolumeToAmplitude(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= kVolumeSilent) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

// Pan only attenuates the opposite side: volume -600 with pan 1000 gives left -1600 (about 0.16)
// and right -600 (about 0.50).
StereoGain GainOf(int32_t volume, int32_t pan) {
  return StereoGain{VolumeToAmplitude(volume - std::max(pan, 0)), VolumeToAmplitude(volume + std::min(pan, 0))};
}

// ---- buffers --------------------------------------------------------------------------------

MixerBuffer::MixerBuffer(std::shared_ptr<AudioMixer> mixer, uint32_t bytes, int channels)
    : mixer_(std::move(mixer)),
      size_(bytes),
      channels_(channels),
      frames_(bytes / (2 * uint32_t(channels))),
      samples_((bytes + 1) / 2, 0) {}

MixerBuffer::~MixerBuffer() {
  // Waits for a mix pass that may be reading this buffer.
  mixer_->Unregister(this);
}

// Treats the buffer as a ring: with size 1000, writing 300 bytes at offset 900 puts 100 at the end
// and 200 at the start. The size check keeps the wrapped part from overtaking its own beginning.
bool MixerBuffer::Write(uint32_t offset, std::span<const uint8_t> bytes) {
  if (offset >= size_ || bytes.size() > size_) return false;
  std::lock_guard lock(mutex_);
  auto* data = reinterpret_cast<uint8_t*>(samples_.data());
  size_t first = std::min<size_t>(bytes.size(), size_ - offset);
  std::memcpy(data + offset, bytes.data(), first);
  std::memcpy(data, bytes.data() + first, bytes.size() - first);
  return true;
}

bool MixerBuffer::Read(uint32_t offset, std::span<uint8_t> bytes) const {
  if (offset >= size_ || bytes.size() > size_) return false;
  std::lock_guard lock(mutex_);
  const auto* data = reinterpret_cast<const uint8_t*>(samples_.data());
  size_t first = std::min<size_t>(bytes.size(), size_ - offset);
  std::memcpy(bytes.data(), data + offset, first);
  std::memcpy(bytes.data() + first, data, bytes.size() - first);
  return true;
}

// Does not rewind: playback continues from the current position, and a call while already playing
// only changes the loop flag.
void MixerBuffer::Play(bool looping) {
  std::lock_guard lock(mutex_);
  looping_ = looping;
  playing_.store(true, std::memory_order_relaxed);
}

void MixerBuffer::Stop() {
  std::lock_guard lock(mutex_);
  playing_.store(false, std::memory_order_relaxed);
}

// Rounds down to a whole frame: in stereo, byte 10 becomes frame 2, read back as byte 8. Keeping
// the position below the frame count guarantees that MixInto always advances.
bool MixerBuffer::SetCurrentPosition(uint32_t bytes) {
  uint32_t frame = bytes / (2 * uint32_t(channels_));
  if (frame >= frames_) return false;
  std::lock_guard lock(mutex_);
  position_ = frame;
  return true;
}

SoundBuffer::Cursors MixerBuffer::GetCurrentPosition() const {
  std::lock_guard lock(mutex_);
  uint32_t bytes = position_ * 2 * uint32_t(channels_);
  return Cursors{bytes, bytes};
}

uint32_t MixerBuffer::Status() const {
  std::lock_guard lock(mutex_);
  if (!playing_.load(std::memory_order_relaxed)) return 0;
  return kSoundStatusPlaying | (looping_ ? kSoundStatusLooping : 0);
}

bool MixerBuffer::SetVolume(int32_t hundredthsOfDb) {
  if (hundredthsOfDb < kVolumeSilent || hundredthsOfDb > kVolumeFull) return false;
  std::lock_guard lock(mutex_);
  volume_ = hundredthsOfDb;
  // Cached here so that mixing needs no power calculation per pass.
  gain_ = GainOf(volume_, pan_);
  return true;
}

int32_t MixerBuffer::Volume() const {
  std::lock_guard lock(mutex_);
  return volume_;
}

bool MixerBuffer::SetPan(int32_t pan) {
  if (pan < kPanLeft || pan > kPanRight) return false;
  std::lock_guard lock(mutex_);
  pan_ = pan;
  gain_ = GainOf(volume_, pan_);
  return true;
}

int32_t MixerBuffer::Pan() const {
  std::lock_guard lock(mutex_);
  return pan_;
}

namespace {

void AddMono(float* mix, const int16_t* src, uint32_t frames, float left, float right) {
  for (uint32_t i = 0; i < frames; ++i) {
    float s = src[i];
    mix[2 * i] += s * left;
    mix[2 * i + 1] += s * right;
  }
}

void AddStereo(float* mix, const int16_t* src, uint32_t frames, float left, float right) {
  for (uint32_t i = 0; i < 2 * frames; i += 2) {
    mix[i] += float(src[i]) * left;
    mix[i + 1] += float(src[i + 1]) * right;
  }
}

}  // namespace

void MixerBuffer::MixInto(float* mix, uint32_t frames) {
  std::lock_guard lock(mutex_);
  // Mix tested this flag without the buffer's lock, so Stop may have run since.
  if (!playing_.load(std::memory_order_relaxed)) return;
  // A silent buffer still moves on, so its cursor and end behave as if it were heard.
  const bool audible = gain_.left != 0.0f || gain_.right != 0.0f;
  while (frames > 0) {
    // Stops at the buffer's end: at frame 900 of 1000, a request for 256 mixes 100, then a looping
    // buffer supplies 156 from the start. A short loop may wrap several times.
    uint32_t run = std::min(frames, frames_ - position_);
    if (audible) {
      if (channels_ == 1)
        AddMono(mix, samples_.data() + position_, run, gain_.left, gain_.right);
      else
        AddStereo(mix, samples_.data() + 2 * size_t(position_), run, gain_.left, gain_.right);
    }
    mix += 2 * size_t(run);
    frames -= run;
    position_ += run;
    if (position_ == frames_) {
      // Rewinding before the loop test means a finished one-shot starts from the beginning at the
      // next Play.
      position_ = 0;
      if (!looping_) {
        playing_.store(false, std::memory_order_relaxed);
        return;
      }
    }
  }
}

// ---- mixer ----------------------------------------------------------------------------------

AudioMixer::AudioMixer() : mix_(2 * kChunkFrames) {}

// Returns null for an unsupported size or format; nothing resamples, so the frequency must match
// exactly. The mixer must itself be held by a shared_ptr for shared_from_this to work.
SoundBufferPtr AudioMixer::CreateBuffer(uint32_t bytes, int channels, int frequency) {
  if (bytes < kSoundBufferMinBytes || bytes > kSoundBufferMaxBytes) return nullptr;
  if ((channels != 1 && channels != 2) || frequency != kAudioFrequency) return nullptr;
  auto buffer = std::make_shared<MixerBuffer>(shared_from_this(), bytes, channels);
  Register(buffer.get());
  return buffer;
}

void AudioMixer::Register(MixerBuffer* buffer) {
  std::lock_guard lock(mutex_);
  buffers_.push_back(buffer);
}

void AudioMixer::Unregister(MixerBuffer* buffer) {
  std::lock_guard lock(mutex_);
  auto it = std::find(buffers_.begin(), buffers_.end(), buffer);
  if (it != buffers_.end()) buffers_.erase(it);
}

// Holds the lock for the whole pass, so a buffer being destroyed waits in Unregister until its
// pointer is no longer in use.
void AudioMixer::Mix(std::span<int16_t> out) {
  std::lock_guard lock(mutex_);
  size_t frames = out.size() / 2;
  int16_t* dst = out.data();
  while (frames > 0) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(frames, kChunkFrames));
    float* mix = mix_.data();
    std::fill_n(mix, 2 * n, 0.0f);
    for (MixerBuffer* buffer : buffers_)
      if (buffer->playing_.load(std::memory_order_relaxed)) buffer->MixInto(mix, n);
    for (uint32_t i = 0; i < 2 * n; ++i) {
      // Sums can exceed 16 bits: two samples of 20000 make 40000, clamped to 32767. An
      // out-of-range float-to-integer cast would be undefined.
      float v = std::clamp(mix[i], -32768.0f, 32767.0f);
      dst[i] = static_cast<int16_t>(v);
    }
    dst += 2 * size_t(n);
    frames -= n;
  }
}

std::vector<SoundBufferPtr> AudioMixer::Buffers() const {
  std::lock_guard lock(mutex_);
  std::vector<SoundBufferPtr> list;
  // A buffer whose last owner is letting go is waiting in its destructor: it no longer counts.
  for (MixerBuffer* buffer : buffers_)
    if (SoundBufferPtr alive = buffer->weak_from_this().lock()) list.push_back(std::move(alive));
  return list;
}

// Unlike Buffers, this also counts a buffer still waiting in its destructor.
size_t AudioMixer::BufferCount() const {
  std::lock_guard lock(mutex_);
  return buffers_.size();
}

}  // namespace platform
