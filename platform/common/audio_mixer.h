// The software mixer behind every audio device, and the buffers it plays. A backend's device owns
// one mixer and pulls stereo 16-bit frames from it: the SDL callback in real time, the headless
// device on the virtual clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio.h"

namespace platform {

// Amplitude of a volume in hundredths of a decibel; exactly 0 at kVolumeSilent and below.
float VolumeToAmplitude(int32_t hundredthsOfDb);

struct StereoGain {
  float left = 1.0f;
  float right = 1.0f;
};
// DirectSound's law: the volume applies to both sides and the pan attenuates the far side further.
StereoGain GainOf(int32_t volume, int32_t pan);

class AudioMixer;

class MixerBuffer final : public SoundBuffer, public std::enable_shared_from_this<MixerBuffer> {
 public:
  MixerBuffer(std::shared_ptr<AudioMixer> mixer, uint32_t bytes, int channels);
  ~MixerBuffer() override;
  MixerBuffer(const MixerBuffer&) = delete;
  MixerBuffer& operator=(const MixerBuffer&) = delete;

  uint32_t Size() const override { return size_; }
  int Channels() const override { return channels_; }
  int Frequency() const override { return kAudioFrequency; }
  bool Write(uint32_t offset, std::span<const uint8_t> bytes) override;
  bool Read(uint32_t offset, std::span<uint8_t> bytes) const override;
  void Play(bool looping) override;
  void Stop() override;
  bool SetCurrentPosition(uint32_t bytes) override;
  Cursors GetCurrentPosition() const override;
  uint32_t Status() const override;
  bool SetVolume(int32_t hundredthsOfDb) override;
  int32_t Volume() const override;
  bool SetPan(int32_t pan) override;
  int32_t Pan() const override;

 private:
  friend class AudioMixer;
  // Adds the next `frames` frames into `mix` (interleaved stereo) and moves the cursor on, wrapping
  // or stopping at the end. Runs on the audio thread under the mixer's lock.
  void MixInto(float* mix, uint32_t frames);

  const std::shared_ptr<AudioMixer> mixer_;
  const uint32_t size_;
  const int channels_;
  const uint32_t frames_;  // whole frames; a trailing partial frame is never played
  mutable std::mutex mutex_;
  std::vector<int16_t> samples_;
  uint32_t position_ = 0;  // frames
  bool looping_ = false;
  // Written under mutex_; the mixer reads it without the lock to skip idle buffers quickly.
  std::atomic<bool> playing_{false};
  int32_t volume_ = kVolumeFull;
  int32_t pan_ = kPanCenter;
  StereoGain gain_;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  // Frames mixed in one pass; Mix splits longer requests.
  static constexpr uint32_t kChunkFrames = 1024;

  AudioMixer();

  // Null for a size, channel count or frequency that CreateSoundBuffer refuses. The mixer must be
  // owned by a shared_ptr: every buffer keeps it alive.
  SoundBufferPtr CreateBuffer(uint32_t bytes, int channels, int frequency);

  // Fills `out` (interleaved left, right; an odd last sample is left as it is) with the mix of every
  // playing buffer and moves their cursors on, saturating at the 16-bit range.
  void Mix(std::span<int16_t> out);

  // The buffers that exist, oldest first (for tests and state checks).
  std::vector<SoundBufferPtr> Buffers() const;
  size_t BufferCount() const;

 private:
  friend class MixerBuffer;
  void Register(MixerBuffer* buffer);
  void Unregister(MixerBuffer* buffer);

  mutable std::mutex mutex_;            // guards buffers_ and mix_; held for a whole pass
  std::vector<MixerBuffer*> buffers_;   // each removes itself when destroyed
  std::vector<float> mix_;              // one pass of interleaved stereo
};

}  // namespace platform
