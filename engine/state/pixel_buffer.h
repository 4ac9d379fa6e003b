// The type of every work image and mask. State only: the images themselves are in
// engine/core/frame_buffers.h.
#pragma once
#include <cstdint>
#include <vector>

// A work image: 3 bytes a pixel (blue, green, red), rows bottom-up (screen row y is buffer row
// height - 1 - y), width x 3 bytes a row without gaps. Screen-sized images carry 8 spare bytes so
// that blending in 8-byte blocks may run over the last pixel. A mask has the same layout, its alpha
// in all three bytes.
using PixelBuffer = std::vector<uint8_t>;
