// Sound output: one device and the secondary buffers that play on it, behaving as the engine expects
// of DirectSound 8 buffers. Every buffer holds 16-bit signed little-endian PCM at 44,100 Hz, mono or
// stereo; a software mixer plays all of them into the device's stereo output.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

inline constexpr int kAudioFrequency = 44'100;

// Volume in hundredths of a decibel: amplitude = 10^(volume / 2000); the floor is silence.
inline constexpr int32_t kVolumeSilent = -10'000;
inline constexpr int32_t kVolumeFull = 0;
// Pan: the far side is attenuated by |pan| hundredths of a decibel; the ends silence it.
inline constexpr int32_t kPanLeft = -10'000;
inline constexpr int32_t kPanCenter = 0;
inline constexpr int32_t kPanRight = 10'000;

// Buffer sizes accepted by CreateSoundBuffer, as DirectSound bounds them.
inline constexpr uint32_t kSoundBufferMinBytes = 4;
inline constexpr uint32_t kSoundBufferMaxBytes = 0x0FFF'FFFF;

// Status bits, with DirectSound's values.
inline constexpr uint32_t kSoundStatusPlaying = 0x1;
inline constexpr uint32_t kSoundStatusLooping = 0x4;

// A secondary buffer. It is shared: the engine's channel, a decoder worker writing into it and the
// mixer reading it each keep it alive, so letting go of it on one side never frees memory another
// side still uses. Every operation may be called from any thread.
//
// Cursors are byte offsets, always a whole number of frames (2 bytes a frame for mono, 4 for
// stereo). The play cursor is the next frame the mixer takes; the write cursor equals it, since
// every byte at or after the play cursor is still to be mixed and a write there is heard.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;

  virtual uint32_t Size() const = 0;  // bytes, as created
  virtual int Channels() const = 0;   // 1 or 2
  virtual int Frequency() const = 0;  // always kAudioFrequency

  // Copies `bytes` in from `offset`; bytes past the end continue at the start, as the two regions
  // of a DirectSound lock do. False, writing nothing, when offset >= Size() or the data is larger
  // than the buffer. Allowed while the buffer plays.
  virtual bool Write(uint32_t offset, std::span<const uint8_t> bytes) = 0;
  // Copies bytes out the same way (tests and checks; the mixer does not need it).
  virtual bool Read(uint32_t offset, std::span<uint8_t> bytes) const = 0;

  // Plays from the play cursor; calling it on a playing buffer only changes the looping flag.
  // A buffer played once stops at its end and its play cursor returns to 0, as on DirectSound.
  virtual void Play(bool looping) = 0;
  // Stops where it is; the cursor stays, so Play resumes from there.
  virtual void Stop() = 0;
  // Rounded down to a whole frame. False (cursor unchanged) when bytes >= Size().
  virtual bool SetCurrentPosition(uint32_t bytes) = 0;
  struct Cursors {
    uint32_t play = 0;
    uint32_t write = 0;
  };
  virtual Cursors GetCurrentPosition() const = 0;
  virtual uint32_t Status() const = 0;  // kSoundStatusPlaying | kSoundStatusLooping
  bool IsPlaying() const { return (Status() & kSoundStatusPlaying) != 0; }

  // False (value unchanged) outside kVolumeSilent..kVolumeFull or kPanLeft..kPanRight, as
  // DirectSound refuses them.
  virtual bool SetVolume(int32_t hundredthsOfDb) = 0;
  virtual int32_t Volume() const = 0;
  virtual bool SetPan(int32_t pan) = 0;
  virtual int32_t Pan() const = 0;
};

using SoundBufferPtr = std::shared_ptr<SoundBuffer>;

// Opens the output device (true when it is already open). False when the machine has no device.
bool OpenAudioDevice();
// Opens a null output in its place (true when a device is already open): buffers play, advance and
// end at a device's pace, and nothing is heard. False only when the backend has no audio at all.
bool OpenNullAudioDevice();
// Stops the output. Buffers that still exist keep their state but no longer advance.
void CloseAudioDevice();
bool AudioDeviceOpen();

// A zero-filled buffer of `bytes` bytes of 16-bit PCM with 1 or 2 channels, not playing, at full
// volume and centred. Null when the device is not open, or for a size outside
// kSoundBufferMinBytes..kSoundBufferMaxBytes, another channel count or another frequency (the mixer
// does not resample).
SoundBufferPtr CreateSoundBuffer(uint32_t bytes, int channels, int frequency = kAudioFrequency);

}  // namespace platform
