// In-memory Ogg Vorbis decoding with libogg and libvorbis: a stream held whole in memory is fed in
// 4096-byte blocks and decoded page by page into a sound buffer. One decoder per decoding channel:
// the music, the voice, five sound-effect slots and five sound lines.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/audio.h"

// One float sample as the engine stores it: times 32767, truncated toward zero, clamped to 16 bits.
// Clamped before the conversion, which would be undefined past the int range; NaN comes out as -32768.
inline int16_t FloatSampleToPcm(float sample) {
  const float scaled = std::min(32767.0f, std::max(-32768.0f, sample * 32767.0f));
  return static_cast<int16_t>(static_cast<int>(scaled));
}

class OggMemoryDecoder {
 public:
  // The voice, sound-line and SE decoders need the three header packets within the first block; the
  // music decoder reads on until it has them.
  enum class HeaderRule : uint8_t { kFirstBlock, kReadOn };

  static constexpr uint32_t kBlockBytes = 4096;
  static constexpr int kScratchSamples = 4096;

  OggMemoryDecoder() = default;
  ~OggMemoryDecoder() { Close(); }
  OggMemoryDecoder(const OggMemoryDecoder&) = delete;
  OggMemoryDecoder& operator=(const OggMemoryDecoder&) = delete;

  // 1 ready, -1 not a usable Ogg Vorbis stream, 0 libogg gave no buffer. The data must stay alive and
  // unchanged until Close. An open decoder is closed first; a failed Open leaves it closed.
  int Open(std::span<const uint8_t> data, uint32_t bufferSize, HeaderRule rule);
  // Decodes the next page into `destination` from the write offset on (or feeds the next block when no
  // page is complete). 1 when the stream has ended or the decoder is not open, else 0. PCM past the
  // buffer size is dropped.
  int DecodePage(platform::SoundBuffer& destination);
  // Clears exactly the states that Open set up; safe to call any number of times.
  void Close();

  bool Active() const { return active_; }
  bool Ended() const { return ended_; }
  uint32_t WriteOffset() const { return writeOffset_; }
  uint64_t BytesFed() const { return fed_; }
  int StreamChannels() const { return infoReady_ ? info_.channels : 0; }

 private:
  // Bytes fed (at most one block, never past the entry's end); 0 when nothing is left, -1 when libogg
  // gave no buffer.
  long FeedBlock();
  int FailOpen(int result);
  void AppendBatch(platform::SoundBuffer& destination, float** pcm, int frames);

  ogg_sync_state sync_{};
  ogg_stream_state stream_{};
  ogg_page page_{};
  ogg_packet packet_{};
  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  bool syncReady_ = false, streamReady_ = false, infoReady_ = false, dspReady_ = false, blockReady_ = false;

  std::span<const uint8_t> data_;
  uint64_t fed_ = 0;
  uint32_t writeOffset_ = 0;
  uint32_t bufferSize_ = 0;
  int samplesPerBatch_ = 0;
  bool active_ = false;
  bool ended_ = false;
  std::array<int16_t, kScratchSamples> scratch_{};
};

// The decoders of the channels.
extern OggMemoryDecoder gBgmDecoder;
extern OggMemoryDecoder gVoiceDecoder;
extern std::array<OggMemoryDecoder, 5> gSeDecoders;
extern std::array<OggMemoryDecoder, 5> gSoundLineDecoders;

// The decoder families by channel, for the main thread. Open and DecodePage are used only while no
// worker decodes with the same decoder; Close first stops the worker that does.
int OpenBgmDecoder(std::span<const uint8_t> data, uint32_t bufferSize);
int DecodeBgmPage(platform::SoundBuffer& destination);
void CloseBgmDecoder();
int OpenVoiceDecoder(std::span<const uint8_t> data, uint32_t bufferSize);
int DecodeVoicePage(platform::SoundBuffer& destination);
void CloseVoiceDecoder();
// Slots and lines outside 0..4: Open refuses (-1), DecodePage reports an end, Close does nothing.
int OpenSeDecoder(int slot, std::span<const uint8_t> data, uint32_t bufferSize);
int DecodeSePage(int slot, platform::SoundBuffer& destination);
void CloseSeDecoder(int slot);
int OpenSoundLineDecoder(int line, std::span<const uint8_t> data, uint32_t bufferSize);
int DecodeSoundLinePage(int line, platform::SoundBuffer& destination);
void CloseSoundLineDecoder(int line);
