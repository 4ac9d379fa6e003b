/*
 * Decodes Ogg Vorbis streams held in memory into 16-bit samples in a sound buffer, a little at a
 * time. Open must return 1 first: it reads the three Vorbis headers and sets up the synthesis
 * state. DecodePage is then called again and again until it returns 1, each call either decoding
 * one page or feeding one more block of input. The free functions at the end apply this to global
 * decoders, one for each kind of sound or slot. The caller's bytes are viewed, not copied whole,
 * so they must stay valid until Close.
 */
#include "engine/media/ogg_decoder.h"

#include <algorithm>
#include <cstring>

#include "engine/media/sound_archive.h"

OggMemoryDecoder gBgmDecoder;
OggMemoryDecoder gVoiceDecoder;
std::array<OggMemoryDecoder, 5> gSeDecoders;
std::array<OggMemoryDecoder, 5> gSoundLineDecoders;

// Returns the bytes handed to libogg, 0 once the input is used up, or -1 when libogg gives no
// buffer. Callers must tell 0 from -1, since running out is normal for a short entry.
long OggMemoryDecoder::FeedBlock() {
  const uint64_t left = data_.size() - fed_;
  const long count = static_cast<long>(std::min<uint64_t>(kBlockBytes, left));
  if (count == 0) return 0;
  char* buffer = ogg_sync_buffer(&sync_, kBlockBytes);
  if (buffer == nullptr) return -1;
  std::memcpy(buffer, data_.data() + fed_, size_t(count));
  ogg_sync_wrote(&sync_, count);
  fed_ += uint64_t(count);
  return count;
}

// Usable at any stage of Open, because Close clears only the parts whose ready flags are set.
int OggMemoryDecoder::FailOpen(int result) {
  Close();
  return result;
}

// Returns 1 on success, 0 when a block could not be buffered and -1 when the data is not a usable
// Vorbis stream. Empty input gives -1, as no first page comes out.
int OggMemoryDecoder::Open(std::span<const uint8_t> data, uint32_t bufferSize, HeaderRule rule) {
  Close();
  active_ = true;
  ended_ = false;
  writeOffset_ = 0;
  fed_ = 0;
  data_ = data;
  bufferSize_ = bufferSize;
  scratch_.fill(0);
  ogg_sync_init(&sync_);
  syncReady_ = true;

  const long first = FeedBlock();
  if (first < 0) return FailOpen(0);
  if (ogg_sync_pageout(&sync_, &page_) != 1) return FailOpen(-1);
  ogg_stream_init(&stream_, ogg_page_serialno(&page_));
  streamReady_ = true;
  vorbis_info_init(&info_);
  vorbis_comment_init(&comment_);
  infoReady_ = true;
  if (ogg_stream_pagein(&stream_, &page_) < 0) return FailOpen(-1);
  if (ogg_stream_packetout(&stream_, &packet_) != 1) return FailOpen(-1);
  if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) < 0) return FailOpen(-1);

  int headers = 1;
  while (headers < 3) {
    const int result = ogg_sync_pageout(&sync_, &page_);
    if (result == 0) {
      // Under kFirstBlock all three headers must lie within the first kBlockBytes of the entry;
      // kReadOn feeds further blocks until they are complete.
      if (rule == HeaderRule::kFirstBlock) return FailOpen(-1);
      // The entry ran out before its headers were complete.
      const long fed = FeedBlock();
      if (fed < 0) return FailOpen(0);
      if (fed == 0) return FailOpen(-1);
      continue;
    }
    if (result < 0) continue;  // bytes skipped to the next page
    ogg_stream_pagein(&stream_, &page_);
    while (headers < 3) {
      const int packet = ogg_stream_packetout(&stream_, &packet_);
      if (packet == 0) break;
      if (packet < 0) return FailOpen(-1);
      if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) < 0) return FailOpen(-1);
      ++headers;
    }
  }
  if (FeedBlock() < 0) return FailOpen(0);

  // Frames that fit in scratch_ at once: if it held 4096 samples, a stereo batch would be at most
  // 2048 frames.
  samplesPerBatch_ = kScratchSamples / info_.channels;
  if (vorbis_synthesis_init(&dsp_, &info_) != 0) return FailOpen(-1);
  dspReady_ = true;
  vorbis_block_init(&dsp_, &block_);
  blockReady_ = true;
  return 1;
}

// The caller keeps frames within samplesPerBatch_, or the interleaving would run past scratch_.
void OggMemoryDecoder::AppendBatch(platform::SoundBuffer& destination, float** pcm, int frames) {
  const int channels = info_.channels;
  int16_t* out = scratch_.data();
  if (channels == 2) {
    // The music's layout, in one pass the compiler can vectorise.
    const float* left = pcm[0];
    const float* right = pcm[1];
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = FloatSampleToPcm(left[i]);
      out[2 * i + 1] = FloatSampleToPcm(right[i]);
    }
  } else {
    for (int c = 0; c < channels; ++c) {
      const float* in = pcm[c];
      for (int i = 0; i < frames; ++i) out[i * channels + c] = FloatSampleToPcm(in[i]);
    }
  }
  const uint32_t limit = std::min(bufferSize_, destination.Size());
  // Sound beyond the limit is dropped while decoding goes on, so the end is still reached. With a
  // limit of 1000 and an offset of 900, 50 stereo frames make 200 bytes, of which 100 are written;
  // later batches write nothing.
  if (writeOffset_ >= limit) return;
  const uint32_t bytes = std::min<uint32_t>(uint32_t(frames * channels * 2), limit - writeOffset_);
  destination.Write(writeOffset_, std::span(reinterpret_cast<const uint8_t*>(scratch_.data()), bytes));
  writeOffset_ += bytes;
}

// Returns 1 when finished or not open, otherwise 0. A 0 does not mean that sound was written: the
// call may only have fed input.
int OggMemoryDecoder::DecodePage(platform::SoundBuffer& destination) {
  if (!active_) return 1;
  if (ogg_sync_pageout(&sync_, &page_) == 1) {
    ogg_stream_pagein(&stream_, &page_);
    for (;;) {
      const int packet = ogg_stream_packetout(&stream_, &packet_);
      if (packet == 0) break;
      if (packet < 0) continue;  // a gap in the data
      if (vorbis_synthesis(&block_, &packet_) == 0) vorbis_synthesis_blockin(&dsp_, &block_);
      float** pcm = nullptr;
      int frames = 0;
      while ((frames = vorbis_synthesis_pcmout(&dsp_, &pcm)) > 0) {
        const int batch = std::min(frames, samplesPerBatch_);
        AppendBatch(destination, pcm, batch);
        // Tells libvorbis how many frames were taken; without it pcmout would offer the same ones
        // again. With 1000 frames ready and batches of 400, the loop takes 400, 400 and 200.
        vorbis_synthesis_read(&dsp_, batch);
      }
    }
    if (ogg_page_eos(&page_)) {
      ended_ = true;
      return 1;
    }
    return ended_ ? 1 : 0;
  }
  if (FeedBlock() <= 0) ended_ = true;
  return ended_ ? 1 : 0;
}

// The block and synthesis state go before info_, which the synthesis state refers to. Resetting
// the flags makes a second Close harmless.
void OggMemoryDecoder::Close() {
  if (blockReady_) vorbis_block_clear(&block_);
  if (dspReady_) vorbis_dsp_clear(&dsp_);
  if (streamReady_) ogg_stream_clear(&stream_);
  if (infoReady_) {
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  if (syncReady_) ogg_sync_clear(&sync_);
  blockReady_ = dspReady_ = streamReady_ = infoReady_ = syncReady_ = false;
  scratch_.fill(0);
  data_ = {};
  active_ = false;
}

// ---- the decoder families -------------------------------------------------------------------

namespace {

bool ValidIndex(int i) { return i >= 0 && i < 5; }

}  // namespace

int OpenBgmDecoder(std::span<const uint8_t> data, uint32_t bufferSize) {
  return gBgmDecoder.Open(data, bufferSize, OggMemoryDecoder::HeaderRule::kReadOn);
}
int DecodeBgmPage(platform::SoundBuffer& destination) { return gBgmDecoder.DecodePage(destination); }
void CloseBgmDecoder() {
  // The worker is stopped before the decoder state is cleared beneath it.
  StopBgmWorker();
  gBgmDecoder.Close();
}

int OpenVoiceDecoder(std::span<const uint8_t> data, uint32_t bufferSize) {
  return gVoiceDecoder.Open(data, bufferSize, OggMemoryDecoder::HeaderRule::kFirstBlock);
}
int DecodeVoicePage(platform::SoundBuffer& destination) { return gVoiceDecoder.DecodePage(destination); }
void CloseVoiceDecoder() {
  StopVoiceWorker();
  gVoiceDecoder.Close();
}

int OpenSeDecoder(int slot, std::span<const uint8_t> data, uint32_t bufferSize) {
  if (!ValidIndex(slot)) return -1;
  return gSeDecoders[size_t(slot)].Open(data, bufferSize, OggMemoryDecoder::HeaderRule::kFirstBlock);
}
int DecodeSePage(int slot, platform::SoundBuffer& destination) {
  // A slot out of range reports 1, finished, so a loop waiting for the end does not run forever.
  return ValidIndex(slot) ? gSeDecoders[size_t(slot)].DecodePage(destination) : 1;
}
void CloseSeDecoder(int slot) {
  if (!ValidIndex(slot)) return;
  StopSeWorker(slot);
  gSeDecoders[size_t(slot)].Close();
}

int OpenSoundLineDecoder(int line, std::span<const uint8_t> data, uint32_t bufferSize) {
  if (!ValidIndex(line)) return -1;
  return gSoundLineDecoders[size_t(line)].Open(data, bufferSize, OggMemoryDecoder::HeaderRule::kFirstBlock);
}
int DecodeSoundLinePage(int line, platform::SoundBuffer& destination) {
  return ValidIndex(line) ? gSoundLineDecoders[size_t(line)].DecodePage(destination) : 1;
}
void CloseSoundLineDecoder(int line) {
  if (ValidIndex(line)) gSoundLineDecoders[size_t(line)].Close();
}
