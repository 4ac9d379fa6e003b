// Encoder of the run-length picture coding that the game's picture and sprite archives hold.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/odn_format.h"

namespace odnkit {

// Codes `pixels`, already in the engine's order (bottom row first, blue, green, red[, alpha]) and
// `pixelBytes` (3 or 4) bytes each. Equal neighbours become runs greedily, at most 65,536 per run; a lone
// pixel stays plain, which is shorter. The last group is short when the pixel count is not a multiple of 8.
// Fails on another pixel size or a byte count that is not a whole number of pixels.
std::optional<std::vector<uint8_t>> EncodeOdnRle(std::span<const uint8_t> pixels, size_t pixelBytes);

}  // namespace odnkit
