/*
 * Builds 16-bit sounds from tones or WAV bytes, converts their channels and rate, and writes them
 * back as WAV or bare sample bytes. PcmSound is the value passed between the steps:
 * SynthesiseTones or ParseWav fills one, ToGameFormat returns a converted copy, and FormatWav or
 * PcmBytesOf turns one into bytes. The small byte helpers fix the order as little-endian whatever
 * the host's. No state is kept between calls.
 */
#include "tools/odnkit/pcm_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "format/odn_format.h"
#include "tools/odnkit/file_io.h"

namespace odnkit {
namespace {

// No bounds check: the caller must know that four bytes exist at `at`. Each byte is widened before
// its shift, so a top byte of 0x80 or more does not shift into the sign of an int.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Rounds first and clamps second, so 32767.4 gives 32767 and 40000 also gives 32767 instead of
// wrapping to a negative sample.
int16_t Saturate(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }

}  // namespace

PcmSound SynthesiseTones(std::span<const Tone> tones, size_t frames, int channels) {
  PcmSound sound;
  sound.sampleRate = kSoundSampleRate;
  sound.channels = channels;
  sound.samples.resize(frames * size_t(channels));
  // Half the length at most, so the two fades cannot overlap. With 1000 frames the rise covers
  // frames 0 to 440 and the fall 559 to 999; a single frame has no fade and keeps an envelope of
  // 1.
  const size_t fade = std::min<size_t>(441, frames / 2);  // 10 ms
  for (size_t i = 0; i < frames; ++i) {
    double envelope = 1.0;
    if (fade > 0 && i < fade) envelope = double(i) / double(fade);
    if (fade > 0 && frames - 1 - i < fade) envelope = double(frames - 1 - i) / double(fade);
    for (int c = 0; c < channels; ++c) {
      double v = 0;
      for (const Tone& tone : tones) {
        const double phase = 2 * std::numbers::pi * tone.frequency * double(i) / kSoundSampleRate;
        v += tone.amplitude * std::sin(phase + c * std::numbers::pi / 2);
      }
      // Tones are summed unclamped, so two of amplitude 0.8 that peak together reach 1.6 of full
      // scale and are held at 32767 here.
      sound.samples[i * size_t(channels) + size_t(c)] = Saturate(v * envelope * 32767.0);
    }
  }
  return sound;
}

std::optional<PcmSound> ParseWav(std::span<const uint8_t> file, std::string* error) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    Fail(error, "not a RIFF WAVE file");
    return std::nullopt;
  }
  std::optional<PcmSound> sound;
  bool haveFormat = false;
  PcmSound format;
  // espeak-ng writes 0xffffffff as the data size when it streams; the chunk then runs to the file's end.
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = Le32(file, at + 4);
    const size_t body = at + 8;
    const size_t available = file.size() - body;
    // A chunk's stated size may exceed the file, so reads go by the bytes really there.
    const size_t length = std::min<size_t>(size, available);
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
      // Leaves the loop for the common failure at the end, which picks its message by whether a
      // format was accepted before.
      if (length < 16) break;
      const uint16_t tag = Le16(file, body);
      const uint16_t channels = Le16(file, body + 2);
      const uint16_t bits = Le16(file, body + 14);
      if ((tag != 1 && tag != 0xfffe) || bits != 16 || (channels != 1 && channels != 2)) {
        Fail(error, "only 16-bit integer PCM, mono or stereo, is supported");
        return std::nullopt;
      }
      format.channels = channels;
      format.sampleRate = Le32(file, body + 4);
      // A zero rate is refused because ToGameFormat divides by it.
      if (format.sampleRate == 0) break;
      haveFormat = true;
    } else if (std::memcmp(file.data() + at, "data", 4) == 0 && haveFormat) {
      sound = format;
      // Rounds down to whole frames: 10 bytes of stereo hold 5 samples, of which 4 are kept.
      const size_t count = length / 2 / size_t(format.channels) * size_t(format.channels);
      sound->samples.resize(count);
      for (size_t i = 0; i < count; ++i) sound->samples[i] = int16_t(Le16(file, body + 2 * i));
      return sound;
    }
    if (size > available) break;
    // RIFF pads odd chunks to an even length, so a 5-byte chunk takes 6 bytes after its header.
    at = body + size + (size & 1);
  }
  Fail(error, haveFormat ? "no data chunk" : "no usable fmt chunk");
  return std::nullopt;
}

std::optional<PcmSound> ReadWavFile(const std::filesystem::path& path, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path, error);
  if (!bytes) return std::nullopt;
  std::optional<PcmSound> sound = ParseWav(*bytes, error);
  if (!sound && error != nullptr) *error = path.string() + ": " + *error;
  return sound;
}

std::vector<uint8_t> FormatWav(const PcmSound& sound) {
  const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 200 samples give 400 data bytes, 436 here and
  // a 444-byte file.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, uint16_t(sound.channels));
  Put32(out, sound.sampleRate);
  Put32(out, sound.sampleRate * 2 * uint32_t(sound.channels));
  Put16(out, uint16_t(2 * sound.channels));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : sound.samples) Put16(out, uint16_t(s));
  return out;
}

PcmSound ToGameFormat(const PcmSound& sound, int channels) {
  const size_t frames = sound.Frames();
  // Channels first, at the source rate.
  std::vector<int16_t> mixed(frames * size_t(channels));
  for (size_t i = 0; i < frames; ++i) {
    if (sound.channels == channels) {
      for (int c = 0; c < channels; ++c) mixed[i * channels + c] = sound.samples[i * channels + c];
    } else if (channels == 2) {
      mixed[2 * i] = mixed[2 * i + 1] = sound.samples[i];
    } else {
      // Added as int, since two samples can exceed 16 bits; the division drops the fraction
      // towards zero.
      mixed[i] = int16_t((int(sound.samples[2 * i]) + int(sound.samples[2 * i + 1])) / 2);
    }
  }
  PcmSound out;
  out.sampleRate = kSoundSampleRate;
  out.channels = channels;
  // The empty case must leave here too, because `frames - 1` below would wrap.
  if (sound.sampleRate == kSoundSampleRate || frames == 0) {
    out.samples = std::move(mixed);
    return out;
  }
  // Rounds down, in 64 bits. 3 frames at 22,050 Hz become 6; output frame 1 lies at 0.5, halfway
  // between source frames 0 and 1.
  const uint64_t outFrames = uint64_t(frames) * kSoundSampleRate / sound.sampleRate;
  out.samples.resize(size_t(outFrames) * size_t(channels));
  for (uint64_t j = 0; j < outFrames; ++j) {
    const double at = double(j) * sound.sampleRate / kSoundSampleRate;
    const size_t i = std::min<size_t>(size_t(at), frames - 1);
    // Past the last source frame there is nothing to blend with, so that frame is held: in the
    // same example output frame 5 lies at 2.5 and uses frame 2 twice.
    const size_t next = std::min(i + 1, frames - 1);
    const double t = at - double(i);
    for (int c = 0; c < channels; ++c) {
      const double a = mixed[i * channels + c], b = mixed[next * channels + c];
      out.samples[size_t(j) * channels + c] = Saturate(a + (b - a) * t);
    }
  }
  return out;
}

std::vector<uint8_t> PcmBytesOf(const PcmSound& sound) {
  std::vector<uint8_t> out;
  out.reserve(sound.samples.size() * 2);
  for (int16_t s : sound.samples) Put16(out, uint16_t(s));
  return out;
}

}  // namespace odnkit
