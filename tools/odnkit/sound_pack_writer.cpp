/*
 * Encodes PCM sounds to Ogg Vorbis in memory and lays the streams out behind an index of
 * fixed-size records. EncodeOggVorbis drives one VorbisEncoder through Start, a Write for each
 * batch and a closing Write of no frames. AddSound keeps the resulting stream with the sound's PCM
 * size, and Build turns the kept entries into the pack's bytes without changing them, so more can
 * be added and Build run again. Raw-sound archives bypass the encoder and go through
 * OdnArchiveWriter.
 */
#include "tools/odnkit/sound_pack_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "format/odn_format.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"

namespace odnkit {
namespace {

// The page only points into libogg's buffers, which the next call on the stream may reuse, so its
// bytes are copied at once.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Fills the eight digits from the last to the first, so 12 gives 00000012.
void FormatRecordNumber(uint64_t number, uint8_t* out) {
  for (size_t i = 8; i-- > 0;) {
    out[i] = uint8_t('0' + number % 10);
    number /= 10;
  }
}

// The libvorbisenc states of one encode, cleared in reverse order of their set-up.
class VorbisEncoder {
 public:
  VorbisEncoder() {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  // The flags let a Start that failed half way be cleaned up. The block refers to the analysis
  // state and that to info_, so each is cleared before what it refers to.
  ~VorbisEncoder() {
    if (blockReady_) vorbis_block_clear(&block_);
    if (dspReady_) vorbis_dsp_clear(&dsp_);
    if (streamReady_) ogg_stream_clear(&stream_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  // The libvorbis states point to one another and own memory, so a copy would free the same memory
  // twice.
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;

  // Must succeed before the first Write. Every failure returns before a page is appended, so `out`
  // is then unchanged.
  bool Start(int channels, const VorbisOptions& options, std::vector<uint8_t>& out) {
    if (vorbis_encode_init_vbr(&info_, channels, long(kSoundSampleRate), options.quality) != 0) return false;
    vorbis_comment_add_tag(&comment_, "ENCODER", "odnkit");
    if (vorbis_analysis_init(&dsp_, &info_) != 0) return false;
    dspReady_ = true;
    vorbis_block_init(&dsp_, &block_);
    blockReady_ = true;
    ogg_stream_init(&stream_, options.serial);
    streamReady_ = true;
    ogg_packet id, comment, setup;
    if (vorbis_analysis_headerout(&dsp_, &comment_, &id, &comment, &setup) != 0) return false;
    ogg_stream_packetin(&stream_, &id);
    ogg_stream_packetin(&stream_, &comment);
    ogg_stream_packetin(&stream_, &setup);
    // libogg puts the identification header alone on the first page; the flush ends the header pages
    // so that audio starts on a page of its own.
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) AppendPage(out, page);
    return true;
  }

  // Frames of interleaved samples; no frames marks the end of the stream.
  void Write(const int16_t* samples, int frames, std::vector<uint8_t>& out) {
    if (frames > 0) {
      // libvorbis takes one float array per channel, in the range -1 to 1: a sample of 16384
      // becomes 0.5, and -32768 becomes -1.
      float** buffer = vorbis_analysis_buffer(&dsp_, frames);
      for (int i = 0; i < frames; ++i)
        for (int c = 0; c < info_.channels; ++c) buffer[c][i] = float(samples[i * info_.channels + c]) / 32768.0f;
    }
    // Also called with 0 frames, which tells libvorbis that the input has ended, so that it hands
    // out the remaining blocks and marks the last packet as the end of the stream.
    vorbis_analysis_wrote(&dsp_, frames);
    // A batch may complete no block or several; unfinished input waits in dsp_ for the next call.
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
      vorbis_analysis(&block_, nullptr);
      vorbis_bitrate_addblock(&block_);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
        ogg_stream_packetin(&stream_, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&stream_, &page) != 0) AppendPage(out, page);
      }
    }
    // pageout hands out a page only when enough data has gathered, so the remainder is forced out
    // here.
    if (frames == 0) {
      ogg_page page;
      while (ogg_stream_flush(&stream_, &page) != 0) AppendPage(out, page);
    }
  }

 private:
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  ogg_stream_state stream_;
  bool dspReady_ = false, blockReady_ = false, streamReady_ = false;
};

}  // namespace

std::optional<std::vector<uint8_t>> EncodeOggVorbis(const PcmSound& sound, const VorbisOptions& options,
                                                    std::string* error) {
  // The game's sounds are mono or stereo; more channels make the foreign streams that the decoder's
  // tests need, whose packets hold more frames than one batch.
  if (sound.sampleRate != kSoundSampleRate || sound.channels < 1 || sound.channels > 8) {
    if (error != nullptr) *error = "a sound to encode must have 1 to 8 channels at 44,100 Hz";
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  VorbisEncoder encoder;
  if (!encoder.Start(sound.channels, options, out)) {
    if (error != nullptr) *error = "libvorbisenc refused the stream settings";
    return std::nullopt;
  }
  constexpr size_t kChunkFrames = 1024;
  const size_t frames = sound.Frames();
  // `at` counts frames, hence the multiplication by the channels. A sound of 2500 frames goes in
  // as 1024, 1024 and 452.
  for (size_t at = 0; at < frames; at += kChunkFrames) {
    const int n = int(std::min(kChunkFrames, frames - at));
    encoder.Write(sound.samples.data() + at * size_t(sound.channels), n, out);
  }
  encoder.Write(nullptr, 0, out);
  return out;
}

uint32_t SoundPackWriter::AddEntry(std::vector<uint8_t> stream, uint32_t decodedLength) {
  entries_.push_back({std::move(stream), decodedLength});
  return uint32_t(entries_.size() - 1);
}

std::optional<uint32_t> SoundPackWriter::AddSound(const PcmSound& sound, const VorbisOptions& options,
                                                  std::string* error) {
  // Checked before the encoding, so that an overlong sound costs no work and the cast below loses
  // nothing.
  if (sound.PcmBytes() > 0xffffffffu) {
    if (error != nullptr) *error = "sound too long for a pack entry";
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> stream = EncodeOggVorbis(sound, options, error);
  if (!stream) return std::nullopt;
  return AddEntry(std::move(*stream), uint32_t(sound.PcmBytes()));
}

std::optional<std::vector<uint8_t>> SoundPackWriter::Build(std::string* error) const {
  // Even a pack without entries gets the closing record. With two streams of 2 and 3 bytes the
  // index takes 72 bytes, and the offsets are 72, 74 and 77.
  const size_t records = entries_.size() + 1;
  std::vector<uint8_t> out(records * kSoundPackRecordSize, ' ');
  uint64_t offset = out.size();
  for (size_t i = 0; i < records; ++i) {
    // The sum is kept in 64 bits so that it can pass the 32-bit limit and be caught before the
    // cast. The closing record is checked too, so the end of the pack must also fit.
    if (offset > 0xffffffffu) {
      if (error != nullptr) *error = "pack too large: entry " + std::to_string(i) + " starts past offset ffffffff";
      return std::nullopt;
    }
    uint8_t* record = out.data() + i * kSoundPackRecordSize;
    FormatRecordNumber(i, record);
    const uint32_t length = i < entries_.size() ? entries_[i].decodedLength : 0;
    FormatOdnOffset(uint32_t(offset), std::span<uint8_t, 8>(record + kSoundPackOffsetField, 8));
    FormatOdnOffset(length, std::span<uint8_t, 8>(record + kSoundPackLengthField, 8));
    if (i < entries_.size()) offset += entries_[i].stream.size();
  }
  // The offsets above hold only if the streams follow in record order with nothing between them.
  for (const Entry& entry : entries_) out.insert(out.end(), entry.stream.begin(), entry.stream.end());
  return out;
}

bool SoundPackWriter::WriteFile(const std::filesystem::path& path, std::string* error) const {
  std::optional<std::vector<uint8_t>> pack = Build(error);
  return pack && WriteFileBytes(path, *pack, error);
}

// ToGameFormat comes first, so the sounds may differ in rate and channels; entry i is sounds[i].
std::optional<std::vector<uint8_t>> BuildRawSoundArchive(std::span<const PcmSound> sounds, std::string* error) {
  OdnArchiveWriter writer(OdnOffsetMode::kAbsolute);
  for (const PcmSound& sound : sounds) writer.AddEntry(PcmBytesOf(ToGameFormat(sound, 1)));
  return writer.Build(error);
}

}  // namespace odnkit
