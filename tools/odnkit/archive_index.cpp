#include "tools/odnkit/archive_index.h"

#include <algorithm>

namespace odnkit {
namespace {

std::nullopt_t Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return std::nullopt;
}

std::optional<uint32_t> ParseDigits(std::span<const uint8_t> digits) {
  uint32_t value = 0;
  for (uint8_t c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return value;
}

bool IsEndRecord(std::span<const uint8_t> digits) {
  return std::equal(digits.begin(), digits.end(), kOdnEndDigits);
}

}  // namespace

std::optional<OdnIndex> ReadOdnIndex(std::span<const uint8_t> file, std::optional<OdnOffsetMode> mode,
                                     std::string* error) {
  std::vector<uint32_t> offsets;
  size_t at = 0;
  for (;; at += kOdnRecordSize) {
    if (file.size() < at + kOdnRecordSize) return Fail(error, "no end record (\"ffffffff\") in the index");
    std::span<const uint8_t> digits = file.subspan(at + kOdnOffsetFieldStart, kOdnOffsetDigitCount);
    if (IsEndRecord(digits)) break;
    std::optional<uint32_t> offset = ParseDigits(digits);
    if (!offset) {
      return Fail(error, "record " + std::to_string(offsets.size()) + ": offset is not 8 lower-case hex digits");
    }
    offsets.push_back(*offset);
  }
  if (offsets.empty()) return Fail(error, "no closing record before the end record");
  OdnIndex index;
  index.dataStart = at + kOdnRecordSize;
  if (mode) {
    index.mode = *mode;
  } else if (offsets.front() == 0) {
    index.mode = OdnOffsetMode::kRelative;
  } else if (offsets.front() == index.dataStart) {
    index.mode = OdnOffsetMode::kAbsolute;
  } else {
    return Fail(error, "cannot tell relative from absolute offsets; give --relative or --absolute");
  }
  const uint64_t base = index.mode == OdnOffsetMode::kRelative ? index.dataStart : 0;
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    if (offsets[i + 1] < offsets[i]) {
      return Fail(error, "entry " + std::to_string(i) + ": ends before it starts");
    }
    const uint64_t start = base + offsets[i];
    const uint64_t size = offsets[i + 1] - offsets[i];
    if (start < index.dataStart || start + size > file.size()) {
      return Fail(error, "entry " + std::to_string(i) + ": lies outside the data region");
    }
    index.entries.push_back({start, size});
  }
  return index;
}

}  // namespace odnkit
