/*
 * Looks up entries of a packed archive through its index and hands back their position or their
 * bytes. The lookup is written once as templates over a byte source, in memory or on disk, whose
 * bounds-checked Read and size make both kinds of archive pass the same tests. A lookup first
 * walks to the end record, which gives the record count and the start of the data, then converts
 * the wanted record's digits and adds the base of the offset mode. The screen-script loader at the
 * end stands apart: it reads one whole file and descrambles it without touching the index.
 */
#include "engine/core/archive_reader.h"

#include <sys/types.h>

#include <cstring>
#include <limits>

#include "platform/files.h"

namespace {

using odnkit::kOdnOffsetDigitCount;
using odnkit::kOdnOffsetFieldStart;
using odnkit::kOdnRecordSize;
using odnkit::OdnOffsetMode;

// An archive in memory.
struct BufferBytes {
  std::span<const uint8_t> bytes;
  // Initialised from the span declared before it, so callers give the span alone and the order of
  // the two members matters.
  uint64_t size = bytes.size();
  bool Read(uint64_t at, std::span<uint8_t> out) {
    // Subtracting only once at <= size is known keeps the test free of wrap-around, which at +
    // out.size() would not be.
    if (at > size || size - at < out.size()) return false;
    std::memcpy(out.data(), bytes.data() + at, out.size());
    return true;
  }
};

// An open archive file; it seeks only when a read does not follow the last one, so that the index
// walk reads record after record.
struct FileBytes {
  // Borrowed from the caller; nothing here closes it.
  std::FILE* file;
  uint64_t size = 0;
  // Where the next fread would start; the maximum value means unknown and forces a seek.
  uint64_t position = std::numeric_limits<uint64_t>::max();
  // Must succeed before the first Read: while size is still 0, a read of one byte or more is
  // refused.
  bool Open() {
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
    if (end < 0) return false;
    size = uint64_t(end);
    return true;
  }
  bool Read(uint64_t at, std::span<uint8_t> out) {
    if (at > size || size - at < out.size()) return false;
    if (at != position && fseeko(file, off_t(at), SEEK_SET) != 0) return false;
    // Marked unknown before reading, so that after a short or failed fread the next Read seeks
    // again instead of relying on a stale position.
    position = std::numeric_limits<uint64_t>::max();
    if (std::fread(out.data(), 1, out.size(), file) != out.size()) return false;
    position = at + out.size();
    return true;
  }
};

// 'a' is 97, and 97 - 39 - 48 gives 10. The arithmetic is unsigned, so a byte below '0' wraps
// modulo 2^32 instead of failing.
uint32_t ConvertPictureDigits(std::span<const uint8_t> digits) {
  uint32_t value = 0;
  for (uint32_t c : digits) {
    if (c >= 'a') c -= 39;
    value = value * 16 + (c - '0');
  }
  return value;
}

// Where the index ends: the records before the end record, and the first byte after it.
struct IndexEnd {
  uint64_t records = 0;
  uint64_t dataStart = 0;
};

// Compares the raw digit bytes, so the end record is recognised before any conversion. The loop
// has no count limit of its own: it stops because Read refuses a position past the archive. With
// three records before the end record it returns records 3 and dataStart 64.
template <class Bytes>
std::optional<IndexEnd> FindIndexEnd(Bytes& bytes) {
  uint8_t digits[kOdnOffsetDigitCount];
  for (uint64_t record = 0;; ++record) {
    if (!bytes.Read(record * kOdnRecordSize + kOdnOffsetFieldStart, digits)) return std::nullopt;
    if (std::memcmp(digits, odnkit::kOdnEndDigits, kOdnOffsetDigitCount) == 0)
      return IndexEnd{record, (record + 1) * kOdnRecordSize};
  }
}

// Gives the offset as written, without the base. Callers keep record below IndexEnd::records,
// since the end record's own digits would convert to 0xffffffff like an ordinary offset.
template <class Bytes>
std::optional<uint32_t> RecordOffset(Bytes& bytes, uint64_t record, OdnDigits how) {
  uint8_t digits[kOdnOffsetDigitCount];
  if (!bytes.Read(record * kOdnRecordSize + kOdnOffsetFieldStart, digits)) return std::nullopt;
  if (how == OdnDigits::kPictureConversion) return ConvertPictureDigits(digits);
  uint32_t value = 0;
  if (!ParseIndexDigits(digits, value)) return std::nullopt;
  return value;
}

uint64_t Base(OdnOffsetMode mode, const IndexEnd& end) { return mode == OdnOffsetMode::kRelative ? end.dataStart : 0; }

// An entry's size is the distance to the next record's offset. With offsets 0, 3, 5 and relative
// mode, entry 1 starts at 64 + 3 = 67 and holds 2 bytes.
template <class Bytes>
std::optional<OdnEntry> Find(Bytes& bytes, int entry, OdnOffsetMode mode, uint64_t capacity, OdnDigits how) {
  if (entry < 0) return std::nullopt;
  const std::optional<IndexEnd> end = FindIndexEnd(bytes);
  const uint64_t wanted = uint64_t(entry);
  // The last record before the end record only closes the entry ahead of it, so three records make
  // two entries.
  if (!end || wanted + 1 >= end->records) return std::nullopt;
  const std::optional<uint32_t> first = RecordOffset(bytes, wanted, how);
  const std::optional<uint32_t> last = RecordOffset(bytes, wanted + 1, how);
  if (!first || !last) return std::nullopt;
  const uint64_t base = Base(mode, *end);
  // The order test comes first so that the unsigned subtraction cannot wrap. Equal offsets pass
  // and give an entry of size 0. The sum with base is done in 64 bits.
  if (*last < *first || *last - *first > capacity || base + *last > bytes.size) return std::nullopt;
  return OdnEntry{base + *first, uint64_t(*last - *first)};
}

}  // namespace

// Eight digits of four bits fill the 32-bit value exactly, so the length check also rules out
// overflow. The result is built in a local, and value is written only after the last digit has
// passed: "0000001f" gives 31.
bool ParseIndexDigits(std::span<const uint8_t> digits, uint32_t& value) {
  if (digits.size() != kOdnOffsetDigitCount) return false;
  uint32_t v = 0;
  for (uint8_t c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v << 4 | d;
  }
  value = v;
  return true;
}

std::optional<OdnEntry> FindOdnEntry(std::FILE* archive, int entry, OdnOffsetMode mode, uint64_t capacity,
                                     OdnDigits digits) {
  FileBytes bytes{archive};
  if (!bytes.Open()) return std::nullopt;
  return Find(bytes, entry, mode, capacity, digits);
}

std::optional<OdnEntry> FindOdnEntry(std::span<const uint8_t> archive, int entry, OdnOffsetMode mode,
                                     uint64_t capacity, OdnDigits digits) {
  BufferBytes bytes{archive};
  return Find(bytes, entry, mode, capacity, digits);
}

std::optional<size_t> ReadOdnEntry(std::FILE* archive, int entry, OdnOffsetMode mode, std::span<uint8_t> buffer,
                                   OdnDigits digits) {
  // Passing the buffer's size as capacity is what keeps the fread below inside the buffer.
  const std::optional<OdnEntry> found = FindOdnEntry(archive, entry, mode, buffer.size(), digits);
  // The lookup leaves the file at the index, so a seek to the entry is needed; the limit test
  // keeps the cast to off_t from changing the value.
  if (!found || found->start > uint64_t(std::numeric_limits<off_t>::max()) ||
      fseeko(archive, off_t(found->start), SEEK_SET) != 0)
    return std::nullopt;
  return std::fread(buffer.data(), 1, size_t(found->size), archive);
}

// The result points into archive and is valid only as long as that memory is.
std::optional<std::span<const uint8_t>> ReadOdnEntry(std::span<const uint8_t> archive, int entry, OdnOffsetMode mode,
                                                     OdnDigits digits) {
  const std::optional<OdnEntry> found = FindOdnEntry(archive, entry, mode, archive.size(), digits);
  if (!found) return std::nullopt;
  return archive.subspan(size_t(found->start), size_t(found->size));
}

std::optional<uint64_t> FindOdnEntryStart(std::span<const uint8_t> archive, int entry, OdnOffsetMode mode,
                                          OdnDigits digits) {
  if (entry < 0) return std::nullopt;
  BufferBytes bytes{archive};
  const std::optional<IndexEnd> end = FindIndexEnd(bytes);
  // Unlike Find, this accepts the last record before the end record, as no closing record is
  // needed.
  if (!end || uint64_t(entry) >= end->records) return std::nullopt;
  const std::optional<uint32_t> offset = RecordOffset(bytes, uint64_t(entry), digits);
  if (!offset) return std::nullopt;
  const uint64_t start = Base(mode, *end) + *offset;
  // A start equal to the size is refused too, so the caller has at least one byte to read.
  if (start >= bytes.size) return std::nullopt;
  return start;
}

std::optional<OdnIndex> ReadOdnIndex(std::span<const uint8_t> archive, OdnDigits digits) {
  BufferBytes bytes{archive};
  const std::optional<IndexEnd> end = FindIndexEnd(bytes);
  if (!end) return std::nullopt;
  OdnIndex index;
  index.dataStart = end->dataStart;
  // The count is bounded by the archive's length divided by the record size, so a damaged index
  // cannot ask for a huge reservation.
  index.offsets.reserve(size_t(end->records));
  for (uint64_t record = 0; record < end->records; ++record) {
    const std::optional<uint32_t> offset = RecordOffset(bytes, record, digits);
    if (!offset) return std::nullopt;
    // Stored as written: dataStart is not added, and the offset is not compared with the archive's
    // length.
    index.offsets.push_back(*offset);
  }
  return index;
}

// When the file cannot be opened, bytes keeps its old content; when the file is too large, bytes
// comes back empty.
bool ReadScreenScriptArchive(std::vector<uint8_t>& bytes) {
  std::FILE* f = platform::OpenGameFile("data06.odn", "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[4096];
  size_t got;
  // Bounded also when the file grows while it is read.
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the chunk is added, so bytes never grows past the limit; a file of exactly the
    // limit is accepted.
    if (bytes.size() + got > kArchiveReadLimit) {
      std::fclose(f);
      bytes.clear();
      std::fprintf(stderr, "Pim0738: data06.odn is larger than %llu bytes; it is not a game's file\n",
                   static_cast<unsigned long long>(kArchiveReadLimit));
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(f);
  uint8_t key = odnkit::kScreenScriptXorStart;
  // The key is one byte and wraps from 0 to 255, so it repeats every 256 bytes. It depends on the
  // position, so descrambling has to begin at the file's first byte.
  for (uint8_t& b : bytes) b ^= key--;
  return true;
}
