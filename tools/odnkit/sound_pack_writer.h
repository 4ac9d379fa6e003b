// Writers of the sound archives: sound packs of Ogg Vorbis entries (music data05.odn, sound effects
// data04.odn, the voice archives snd\dataNN.odn) and raw-sound archives of plain PCM entries.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/odnkit/pcm_sound.h"

namespace odnkit {

struct VorbisOptions {
  float quality = 0.3f;  // libvorbisenc's VBR quality, -0.1 .. 1.0
  int serial = 1;        // the logical stream's serial number; fixed so that a pack is reproducible
};

// One Ogg Vorbis logical stream of a 44,100 Hz sound of 1 to 8 channels: the identification header
// alone on the first page, the comment and setup headers on the second, audio from the third on.
std::optional<std::vector<uint8_t>> EncodeOggVorbis(const PcmSound& sound, const VorbisOptions& options = {},
                                                    std::string* error = nullptr);

// Record layout written by the kit:
//   bytes 0-7    the record's number as 8 decimal digits (never read by the engine)
//   bytes 8-15   the entry's offset from the start of the file, 8 lower-case hex digits
//   bytes 16-23  the entry's decoded PCM length in bytes, 8 lower-case hex digits
// Entries 0..n-1 have a record each; record n is the closing record, holding the end of the last
// entry and a length of 0.
class SoundPackWriter {
 public:
  // An encoded stream and the length its decoded PCM has (what the engine sizes the buffer by).
  uint32_t AddEntry(std::vector<uint8_t> stream, uint32_t decodedLength);
  // Encodes the sound; the decoded length is its PCM size. Fails only when the encoder does.
  std::optional<uint32_t> AddSound(const PcmSound& sound, const VorbisOptions& options = {},
                                   std::string* error = nullptr);

  size_t EntryCount() const { return entries_.size(); }
  // Fails when an offset or a length would not fit 8 hex digits.
  std::optional<std::vector<uint8_t>> Build(std::string* error = nullptr) const;
  bool WriteFile(const std::filesystem::path& path, std::string* error = nullptr) const;

 private:
  struct Entry {
    std::vector<uint8_t> stream;
    uint32_t decodedLength;
  };
  std::vector<Entry> entries_;
};

// A raw-sound archive: the picture-archive container with absolute offsets, each entry the
// little-endian bytes of a mono 44,100 Hz 16-bit sound (stereo sounds are averaged to mono).
std::optional<std::vector<uint8_t>> BuildRawSoundArchive(std::span<const PcmSound> sounds,
                                                         std::string* error = nullptr);

}  // namespace odnkit
