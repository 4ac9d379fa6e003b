// PNG files to and from pictures in memory (rows top-down, red, green, blue, alpha, 8 bits each).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/odnkit/picture.h"

namespace odnkit {

// Larger sides are refused before any pixel memory is taken; the game's pictures are far smaller.
inline constexpr uint32_t kLargestPngSide = 16384;

// Any PNG (palette, grey, 16-bit, interlaced, with or without alpha) as 8-bit RGBA: grey goes to all three
// colours, a missing alpha is 255, 16-bit samples are scaled. Stored values are kept exactly: no gamma.
std::optional<RgbaImage> DecodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<RgbaImage> ReadPngFile(const std::filesystem::path& path, std::string* error = nullptr);

// An 8-bit RGBA PNG of the picture.
std::optional<std::vector<uint8_t>> EncodePng(const RgbaImage& image, std::string* error = nullptr);
bool WritePngFile(const std::filesystem::path& path, const RgbaImage& image, std::string* error = nullptr);

// True when the bytes start with the PNG signature.
bool LooksLikePng(std::span<const uint8_t> bytes);

}  // namespace odnkit
