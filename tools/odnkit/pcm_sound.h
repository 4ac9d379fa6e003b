// Sounds as 16-bit PCM in memory: made from tones, read from WAV files, brought to the game's format
// (44,100 Hz, mono or stereo) before they are packed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace odnkit {

struct PcmSound {
  uint32_t sampleRate = 44100;
  int channels = 1;              // 1 or 2 in the game (the encoder takes up to 8)
  std::vector<int16_t> samples;  // interleaved, left first

  size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  // The bytes the engine's buffer holds once the sound is decoded.
  uint64_t PcmBytes() const { return uint64_t(samples.size()) * 2; }
};

struct Tone {
  double frequency = 440.0;  // Hz
  double amplitude = 0.5;    // of full scale
};

// The sum of sine tones at 44,100 Hz, `frames` long, with short linear fades at both ends so that the
// sound starts and stops without a click. Each channel gets every tone; a stereo sound puts the
// second channel's phase a quarter turn on, so the channels differ.
PcmSound SynthesiseTones(std::span<const Tone> tones, size_t frames, int channels);

// Reads a RIFF WAVE file of 16-bit integer PCM, mono or stereo, at any rate.
std::optional<PcmSound> ReadWavFile(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<PcmSound> ParseWav(std::span<const uint8_t> file, std::string* error = nullptr);
std::vector<uint8_t> FormatWav(const PcmSound& sound);

// The same sound at `channels` channels and 44,100 Hz: mono is copied to both sides, stereo is averaged,
// another rate is resampled by linear interpolation (espeak-ng speaks at 22,050 Hz).
PcmSound ToGameFormat(const PcmSound& sound, int channels);

// The sound's samples as the little-endian bytes of a buffer.
std::vector<uint8_t> PcmBytesOf(const PcmSound& sound);

}  // namespace odnkit
