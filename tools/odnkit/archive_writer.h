// Writer of the packed archive container (.odn): an index of 16-byte records, then the entries.
// Every archive of the game uses it: pictures, sprites, rule masks, script banks, screen scripts, sounds.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/odn_format.h"

namespace odnkit {

// Record layout written by the kit:
//   bytes 0-7   the record's number as 8 decimal digits (entries 0..n-1, closing record n, end record n+1);
//               the engine never reads them, they only make a hex dump easy to follow
//   bytes 8-15  the offset as 8 lower-case hex digits; "ffffffff" in the end record
//
// The index alone, for entries of the given sizes. Fails when an offset would not fit 8 hex digits or would
// equal "ffffffff" (the reader would take that record for the end record).
std::optional<std::vector<uint8_t>> BuildOdnIndex(std::span<const uint64_t> entrySizes, OdnOffsetMode mode,
                                                  std::string* error = nullptr);

// Offset `value` as the 8 lower-case hex digits of a record.
void FormatOdnOffset(uint32_t value, std::span<uint8_t, kOdnOffsetDigitCount> digits);

class OdnArchiveWriter {
 public:
  explicit OdnArchiveWriter(OdnOffsetMode mode) : mode_(mode) {}

  // Appends an entry and returns its number.
  uint32_t AddEntry(std::span<const uint8_t> data);
  uint32_t AddEntry(std::vector<uint8_t>&& data);

  size_t EntryCount() const { return entries_.size(); }
  OdnOffsetMode Mode() const { return mode_; }

  // The whole archive: index, then the entries one after the other.
  std::optional<std::vector<uint8_t>> Build(std::string* error = nullptr) const;
  bool WriteFile(const std::filesystem::path& path, std::string* error = nullptr) const;

 private:
  OdnOffsetMode mode_;
  std::vector<std::vector<uint8_t>> entries_;
};

// The scrambling of the script archives: each byte XORed with a value that starts at `start` and
// falls by one per byte. Applied twice it gives the bytes back.
void ScrambleFalling(std::span<uint8_t> bytes, uint8_t start);

// The texts of numbered source sections as a list, section n at index n; a number without a section
// is an empty text.
std::vector<std::string> TextsByNumber(const std::map<uint32_t, std::string>& sections);

}  // namespace odnkit
