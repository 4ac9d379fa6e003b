/*
 * Runs a table of pixel stretches through the encoder and checks each stream in up to three ways:
 * against exact bytes where the case lists them, against a size, and by decoding it with the
 * separate reference reader. A second test covers input the encoder must refuse. The cases sit at
 * the edges of the coding: the longest run, the eight items of a group, and pixels that differ in
 * alpha alone.
 */
#include "tools/odnkit/rle_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/odnkit/reference_reader_for_tests.h"

namespace odnkit {
namespace {

// A stretch of equal pixels; pixel values are spread over every byte so neighbours never match by chance.
struct Stretch {
  uint32_t value;
  size_t length;
};

std::vector<uint8_t> Pixels(const std::vector<Stretch>& stretches, size_t pixelBytes) {
  std::vector<uint8_t> pixels;
  for (const Stretch& s : stretches) {
    for (size_t i = 0; i < s.length; ++i) {
      // The lowest byte goes first, so 0x131211 becomes 0x11, 0x12, 0x13. With 4-byte pixels a
      // value below 0x1000000 gets 0 as its last byte.
      for (size_t b = 0; b < pixelBytes; ++b) pixels.push_back(static_cast<uint8_t>(s.value >> (8 * b)));
    }
  }
  return pixels;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct RleCase {
  const char* name;
  size_t pixelBytes;
  std::vector<Stretch> stretches;
  std::vector<uint8_t> want;  // the expected stream; empty where only the size is checked
  size_t wantSize;
};

std::vector<RleCase> Cases() {
  const std::vector<uint8_t> kA3 = {0x11, 0x12, 0x13}, kB3 = {0x21, 0x22, 0x23};
  const std::vector<uint8_t> kA4 = {0x11, 0x12, 0x13, 0x14};
  std::vector<Stretch> eightSingles, nineSingles, nineRuns;
  for (uint32_t i = 0; i < 8; ++i) eightSingles.push_back({0x101010u * (i + 1), 1});
  nineSingles = eightSingles;
  nineSingles.push_back({0xabcdefu, 1});
  for (uint32_t i = 0; i < 9; ++i) nineRuns.push_back({0x010203u * (i + 1), 2});
  // Splits follow from the limit of 65,536. Of 65,537 pixels one is left over and stays plain, so
  // the control byte is 0x01; 131,074 pixels make three runs, which set bits 0 to 2 (0x07) and
  // take 1 + 3 x 5 = 16 bytes.
  return {
      {"run of 1 stays plain", 3, {{0x131211, 1}}, Concat({{0x00}, kA3}), 4},
      {"run of 2", 3, {{0x131211, 2}}, Concat({{0x01}, kA3, {0x00, 0x01}}), 6},
      {"run of 3 then a plain pixel", 3, {{0x131211, 3}, {0x232221, 1}},
       Concat({{0x01}, kA3, {0x00, 0x02}, kB3}), 9},
      {"longest run", 3, {{0x131211, 65536}}, Concat({{0x01}, kA3, {0xff, 0xff}}), 6},
      {"run of 65537 splits", 3, {{0x131211, 65537}}, Concat({{0x01}, kA3, {0xff, 0xff}, kA3}), 9},
      {"run of 2 x 65536 + 2 splits", 3, {{0x131211, 131074}},
       Concat({{0x07}, kA3, {0xff, 0xff}, kA3, {0xff, 0xff}, kA3, {0x00, 0x01}}), 16},
      {"control 0 then 8 plain 3-byte pixels", 3, eightSingles, {}, 1 + 8 * 3},
      {"control 0 then 8 plain 4-byte pixels", 4, eightSingles, {}, 1 + 8 * 4},
      {"9 pixels end in a short group", 3, nineSingles, {}, 1 + 8 * 3 + 1 + 3},
      {"9 runs fill a group and start another", 3, nineRuns, {}, 1 + 8 * 5 + 1 + 5},
      {"4-byte run", 4, {{0x14131211, 5}}, Concat({{0x01}, kA4, {0x00, 0x04}}), 7},
      // Equal colour with another alpha is another pixel.
      {"alpha splits a run", 4, {{0x14131211, 2}, {0x15131211, 1}},
       Concat({{0x01}, kA4, {0x00, 0x01}, {0x11, 0x12, 0x13, 0x15}}), 11},
      {"no pixels", 3, {}, {}, 0},
  };
}

TEST(EncodeOdnRle, CodesAndDecodesBack) {
  for (const RleCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> pixels = Pixels(c.stretches, c.pixelBytes);
    std::optional<std::vector<uint8_t>> stream = EncodeOdnRle(pixels, c.pixelBytes);
    ASSERT_TRUE(stream.has_value());
    // The case without pixels has an empty `want` too; its size of 0 is what pins the stream down.
    if (!c.want.empty()) {
      EXPECT_EQ(*stream, c.want);
    }
    EXPECT_EQ(stream->size(), c.wantSize);
    const odnkit_reference::DecodedPicture decoded =
        odnkit_reference::DecodeRle(*stream, c.pixelBytes, pixels.size() / c.pixelBytes);
    EXPECT_EQ(decoded.pixels, pixels);
    // The decoder stops as soon as it has all pixels, so surplus bytes at the end of the stream
    // would show only here.
    EXPECT_EQ(decoded.consumed, stream->size());
  }
}

TEST(EncodeOdnRle, RefusesWhatIsNotWholePixels) {
  // Six bytes would be three whole pixels of 2 bytes; this one fails for the pixel size, the next
  // two for a remainder.
  EXPECT_FALSE(EncodeOdnRle(std::vector<uint8_t>(6), 2).has_value());
  EXPECT_FALSE(EncodeOdnRle(std::vector<uint8_t>(7), 3).has_value());
  EXPECT_FALSE(EncodeOdnRle(std::vector<uint8_t>(6), 4).has_value());
}

}  // namespace
}  // namespace odnkit
