// Test support: a sound buffer that plays nothing and counts what the channels do to it, with a hook
// a test can run at each play. Tests only.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "platform/audio.h"

class CountingBuffer : public platform::SoundBuffer {
 public:
  uint32_t Size() const override { return 4096; }
  int Channels() const override { return 1; }
  int Frequency() const override { return platform::kAudioFrequency; }
  bool Write(uint32_t, std::span<const uint8_t>) override { return true; }
  bool Read(uint32_t, std::span<uint8_t>) const override { return true; }
  void Play(bool) override {
    ++plays;
    playing = true;
    if (onPlay) onPlay();
  }
  void Stop() override {
    ++stops;
    playing = false;
  }
  bool SetCurrentPosition(uint32_t) override { return true; }
  Cursors GetCurrentPosition() const override { return {}; }
  uint32_t Status() const override { return playing ? platform::kSoundStatusPlaying : 0; }
  bool SetVolume(int32_t) override { return true; }
  int32_t Volume() const override { return 0; }
  bool SetPan(int32_t) override { return true; }
  int32_t Pan() const override { return 0; }

  int plays = 0, stops = 0;
  bool playing = false;
  std::function<void()> onPlay;
};
