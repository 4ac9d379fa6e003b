// Test-only readers of archives and run-length pictures, written from the formats alone and sharing no
// code with the kit, so that a writer's fault cannot hide behind the same fault in its reader.
// They follow the engine's steps: the engine's digit conversion, the end-record search from the record
// after the entry's end on, and decoding that stops once the target is full.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace odnkit_reference {

// A byte of 'a' or above loses 39, then every byte loses '0'; so only lower-case letters read right.
inline uint32_t ReadDigits(std::span<const uint8_t> file, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 8; ++i) {
    uint32_t c = file[at + i];
    if (c >= 'a') c -= 39;
    value = value * 16 + (c - '0');
  }
  return value;
}

inline bool IsEndRecord(std::span<const uint8_t> file, size_t at) {
  for (size_t i = 0; i < 8; ++i) {
    if (file[at + i] != 'f') return false;
  }
  return true;
}

// Entry `entry` of an archive, or nothing when the index does not hold it inside the file.
inline std::optional<std::vector<uint8_t>> ReadEntry(std::span<const uint8_t> file, size_t entry, bool relative) {
  const size_t first = entry * 16 + 8;
  if (file.size() < first + 16 + 8) return std::nullopt;
  const uint32_t start = ReadDigits(file, first);
  const uint32_t end = ReadDigits(file, first + 16);
  size_t base = 0;
  if (relative) {
    size_t at = first + 32;
    while (at + 8 <= file.size() && !IsEndRecord(file, at)) at += 16;
    if (at + 8 > file.size()) return std::nullopt;
    base = at + 8;
  }
  if (end < start || base + end > file.size()) return std::nullopt;
  return std::vector<uint8_t>(file.begin() + base + start, file.begin() + base + end);
}

struct DecodedPicture {
  std::vector<uint8_t> pixels;  // pixelCount x pixelBytes when the stream held enough
  size_t consumed = 0;          // stream bytes read
};

// Decodes until `pixelCount` pixels are written, even in the middle of a run or a group.
inline DecodedPicture DecodeRle(std::span<const uint8_t> stream, size_t pixelBytes, size_t pixelCount) {
  DecodedPicture out;
  const size_t wanted = pixelCount * pixelBytes;
  size_t at = 0;
  while (out.pixels.size() < wanted && at < stream.size()) {
    const uint8_t control = stream[at++];
    for (int k = 0; k < 8 && out.pixels.size() < wanted; ++k) {
      if (stream.size() - at < pixelBytes) break;
      std::span<const uint8_t> pixel = stream.subspan(at, pixelBytes);
      at += pixelBytes;
      size_t copies = 1;
      if (control & (1 << k)) {
        if (stream.size() - at < 2) break;
        copies = (size_t{stream[at]} << 8 | stream[at + 1]) + 1;
        at += 2;
      }
      for (size_t c = 0; c < copies && out.pixels.size() < wanted; ++c) {
        out.pixels.insert(out.pixels.end(), pixel.begin(), pixel.end());
      }
    }
  }
  out.consumed = at;
  return out;
}

}  // namespace odnkit_reference
