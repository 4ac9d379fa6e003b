// The run-length picture coding, 3- and 4-byte pixels: arbitrary streams into destinations of any
// size, and the kit's encoding of the same bytes taken as pixels decoded back unchanged.
#include <algorithm>
#include <vector>

#include "engine/core/picture_archive.h"
#include "fuzz/fuzz_support.h"
#include "tools/odnkit/rle_encoder.h"

namespace {

// Decodes `pixels` through the engine after the kit encoded them; nothing stored may be lost.
void CheckRoundTrip(std::span<const uint8_t> bytes, size_t pixelBytes) {
  const size_t count = bytes.size() / pixelBytes;
  const std::span<const uint8_t> pixels = bytes.first(count * pixelBytes);
  const std::optional<std::vector<uint8_t>> coded = odnkit::EncodeOdnRle(pixels, pixelBytes);
  fuzz::Check(coded.has_value(), "the kit refused whole pixels");
  std::vector<uint8_t> colour(count * 3), mask(count * 3);
  if (pixelBytes == 3) {
    fuzz::Check(DecodeOdnRle3(*coded, colour, count) == count, "a coded picture decoded short");
    fuzz::Check(std::equal(colour.begin(), colour.end(), pixels.begin()), "a coded picture decoded wrong");
    return;
  }
  fuzz::Check(DecodeOdnRle4(*coded, colour, mask, count) == count, "a coded sprite decoded short");
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels.data() + i * 4;
    const bool same = colour[i * 3] == p[0] && colour[i * 3 + 1] == p[1] && colour[i * 3 + 2] == p[2] &&
                      mask[i * 3] == p[3] && mask[i * 3 + 1] == p[3] && mask[i * 3 + 2] == p[3];
    fuzz::Check(same, "a coded sprite decoded wrong");
  }
}

// The pixels the stream did not reach are cleared, up to what was asked for and fits.
bool ClearedFrom(const std::vector<uint8_t>& buffer, size_t from, size_t to) {
  to = std::min(to, buffer.size() / 3);
  return from >= to || std::all_of(buffer.begin() + from * 3, buffer.begin() + to * 3, [](uint8_t b) { return b == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t options = in.Byte();
  // The pixels asked for, and destinations that may hold fewer (the decoder clamps to them).
  const size_t wanted = in.Word();
  const size_t colourPixels = options & 0x02 ? wanted : in.Word();
  const size_t maskPixels = options & 0x04 ? colourPixels : in.Word();
  const std::span<const uint8_t> stream = in.Rest();

  // Exact sizes, so that the sanitizer sees a write one byte past the end; old contents that a short
  // stream must clear.
  std::vector<uint8_t> colour(colourPixels * 3, 0xA5), mask(maskPixels * 3, 0xA5);
  if (options & 0x01) {
    const size_t got = DecodeOdnRle4(stream, colour, mask, wanted);
    fuzz::Check(got <= wanted && got <= colourPixels && got <= maskPixels, "more sprite pixels than asked for");
    const size_t filled = std::min(wanted, std::min(colourPixels, maskPixels));
    fuzz::Check(ClearedFrom(colour, got, filled) && ClearedFrom(mask, got, filled), "a short sprite left old pixels");
    CheckRoundTrip(stream, 4);
  } else {
    const size_t got = DecodeOdnRle3(stream, colour, wanted);
    fuzz::Check(got <= wanted && got <= colourPixels, "more pixels than asked for");
    fuzz::Check(ClearedFrom(colour, got, wanted), "a short picture left old pixels");
    CheckRoundTrip(stream, 3);
  }
  return 0;
}
