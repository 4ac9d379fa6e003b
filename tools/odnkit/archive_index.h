// Reading back an archive's index, for `odnpack index` and for checking what the kit wrote.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/odn_format.h"

namespace odnkit {

struct OdnIndexEntry {
  uint64_t position = 0;  // in the file, whatever the offset mode
  uint64_t size = 0;
};

struct OdnIndex {
  OdnOffsetMode mode = OdnOffsetMode::kRelative;
  uint64_t dataStart = 0;  // first byte after the end record
  std::vector<OdnIndexEntry> entries;
};

// Parses the index of a whole archive file. Without a mode, the mode is told from the first offset:
// 0 is relative, the data start is absolute; anything else needs the mode given. Fails on digits that
// are not lower-case hex, a missing end or closing record, offsets that fall, and entries past the file.
std::optional<OdnIndex> ReadOdnIndex(std::span<const uint8_t> file, std::optional<OdnOffsetMode> mode,
                                     std::string* error = nullptr);

}  // namespace odnkit
