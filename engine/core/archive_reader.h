// The one reader of the packed archives' index (.odn): 16-byte records whose bytes 8-15 hold an entry's
// offset as hex digits, ended by the record that reads "ffffffff". Pictures, rule masks, sprites, script
// banks and screen scripts all find their entries here, in a file or in a buffer, with offsets counted
// from the start of the archive or from the first byte after the end record.
//
// Every walk of the index is bounded by the archive's length: an index without an end record is
// refused, never scanned past the archive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "format/odn_format.h"

// How a record's digits are read.
enum class OdnDigits : uint8_t {
  // "0"-"9" and "a"-"f" only; a record with any other byte is unreadable.
  kLowerHex,
  // The picture readers' conversion, which never fails: a byte of 'a' or above loses 39, then every
  // byte loses '0', so an upper-case or stray byte reads as a wrong value rather than as damage.
  kPictureConversion,
};

// Eight lower-case hex digits, most significant first (also the digits of the sound packs' index).
// False, leaving value, for any other byte or another length.
bool ParseIndexDigits(std::span<const uint8_t> digits, uint32_t& value);

// Where an entry's bytes lie: its position in the archive (file or buffer) and its byte count.
struct OdnEntry {
  uint64_t start = 0;
  uint64_t size = 0;
};

// An entry that ends where the next record says: the entry and its closing record must come before the
// end record, both readable, the entry must not end before it starts, must hold at most `capacity`
// bytes and must end inside the archive. The file's position is left anywhere.
std::optional<OdnEntry> FindOdnEntry(std::FILE* archive, int entry, odnkit::OdnOffsetMode mode, uint64_t capacity,
                                     OdnDigits digits = OdnDigits::kLowerHex);
std::optional<OdnEntry> FindOdnEntry(std::span<const uint8_t> archive, int entry, odnkit::OdnOffsetMode mode,
                                     uint64_t capacity, OdnDigits digits = OdnDigits::kLowerHex);

// Reads the entry found as above into the front of `buffer` (capacity: the buffer's size); the number
// of bytes read, which is short only when the file shrank meanwhile.
std::optional<size_t> ReadOdnEntry(std::FILE* archive, int entry, odnkit::OdnOffsetMode mode, std::span<uint8_t> buffer,
                                   OdnDigits digits = OdnDigits::kLowerHex);
// The entry's bytes inside the archive buffer.
std::optional<std::span<const uint8_t>> ReadOdnEntry(std::span<const uint8_t> archive, int entry, odnkit::OdnOffsetMode mode,
                                                     OdnDigits digits = OdnDigits::kLowerHex);

// The first byte of an entry that runs on until its reader finds its end (screen scripts): its record
// comes before the end record and is readable, and the byte lies inside the archive.
std::optional<uint64_t> FindOdnEntryStart(std::span<const uint8_t> archive, int entry, odnkit::OdnOffsetMode mode,
                                          OdnDigits digits = OdnDigits::kLowerHex);

// The whole index (script banks): the offset of every record before the end record, each readable,
// and the first byte after the end record.
struct OdnIndex {
  std::vector<uint32_t> offsets;
  uint64_t dataStart = 0;
};
std::optional<OdnIndex> ReadOdnIndex(std::span<const uint8_t> archive, OdnDigits digits = OdnDigits::kLowerHex);

// The most the engine reads of one archive or entry into memory: far above any real game's file, far
// below what would exhaust the memory of the machine the game runs on.
inline constexpr uint64_t kArchiveReadLimit = 64u << 20;

// The screen scripts "data06.odn", read whole and descrambled (a byte falling by one per byte from
// kScreenScriptXorStart) into `bytes`; false when the file cannot be opened or is larger than
// kArchiveReadLimit (stderr then says so).
bool ReadScreenScriptArchive(std::vector<uint8_t>& bytes);
