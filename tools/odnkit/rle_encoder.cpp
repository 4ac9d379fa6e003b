/*
 * Walks the pixels once, turning each stretch of equal neighbours into one item and setting the
 * item's bit in a control byte that was put out before its group.
 */
#include "tools/odnkit/rle_encoder.h"

#include <algorithm>

namespace odnkit {

std::optional<std::vector<uint8_t>> EncodeOdnRle(std::span<const uint8_t> pixels, size_t pixelBytes) {
  if (pixelBytes != kOdnRgbPixelBytes && pixelBytes != kOdnRgbaPixelBytes) return std::nullopt;
  if (pixels.size() % pixelBytes != 0) return std::nullopt;
  const size_t count = pixels.size() / pixelBytes;
  auto pixelAt = [&](size_t i) { return pixels.subspan(i * pixelBytes, pixelBytes); };

  std::vector<uint8_t> out;
  out.reserve(pixels.size() + pixels.size() / (kOdnRleGroupPixels * pixelBytes) + 1);
  size_t control = 0;      // position of the current group's control byte
  // Starting as full makes the first pixel open a group, and an empty picture gives an empty
  // stream without a control byte.
  size_t inGroup = kOdnRleGroupPixels;
  for (size_t i = 0; i < count;) {
    if (inGroup == kOdnRleGroupPixels) {
      control = out.size();
      out.push_back(0);
      inGroup = 0;
    }
    std::span<const uint8_t> pixel = pixelAt(i);
    size_t run = 1;
    while (run < kOdnRleLongestRun && i + run < count && std::ranges::equal(pixelAt(i + run), pixel)) ++run;
    out.insert(out.end(), pixel.begin(), pixel.end());
    if (run > 1) {
      out[control] = static_cast<uint8_t>(out[control] | 1u << inGroup);
      // The count leaves out the pixel itself, high byte first: 2 equal pixels store 0x00 0x01.
      out.push_back(static_cast<uint8_t>((run - 1) >> 8));
      out.push_back(static_cast<uint8_t>(run - 1));
    }
    ++inGroup;
    i += run;
  }
  return out;
}

}  // namespace odnkit
