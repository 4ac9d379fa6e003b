/*
 * Checks the conversion of pictures to engine pixels, the coded entries and the refusal of
 * malformed input. Small pictures with a different colour in each row make a wrong row or channel
 * order visible in the bytes. Coded entries are decoded again with the reference reader and
 * compared with what EnginePixels gives.
 */
#include "tools/odnkit/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/odnkit/reference_reader_for_tests.h"

namespace odnkit {
namespace {

// A picture of `height` rows, each row one RGBA colour from `rows` (top row first).
RgbaImage Rows(uint32_t width, const std::vector<std::array<uint8_t, 4>>& rows) {
  RgbaImage image{width, static_cast<uint32_t>(rows.size()), {}};
  for (const std::array<uint8_t, 4>& colour : rows) {
    for (uint32_t x = 0; x < width; ++x) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
  }
  return image;
}

std::vector<uint8_t> Repeat(std::vector<uint8_t> pixel, size_t times) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Top row red, bottom row blue: the engine's buffers start with the bottom row, so blue comes first.
TEST(EnginePixels, BottomRowFirstInEachKindsLayout) {
  const RgbaImage redOverBlue = Rows(2, {{255, 0, 0, 200}, {0, 0, 255, 100}});
  // The two alphas differ, yet neither appears in the expected mask bytes.
  const RgbaImage lightOverDark = Rows(2, {{0xe0, 0xe0, 0xe0, 255}, {0x20, 0x20, 0x20, 0}});
  // Every byte is different, so a swapped channel or a reversed row cannot pass unnoticed.
  RgbaImage oneRow{3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  struct Case {
    const char* name;
    // A reference, so the pictures must outlive the table; they are locals declared before it.
    const RgbaImage& image;
    OdnPictureKind kind;
    std::vector<uint8_t> want;
  };
  // The expected bytes are blue first: {255, 0, 0} is the blue bottom row, not the red one. The
  // sprite's alphas of 100 and 200 move with their rows.
  const Case kCases[] = {
      {"screen", redOverBlue, OdnPictureKind::kScreen,
       Concat(Repeat({255, 0, 0}, 2), Repeat({0, 0, 255}, 2))},
      {"sprite", redOverBlue, OdnPictureKind::kSprite,
       Concat(Repeat({255, 0, 0, 100}, 2), Repeat({0, 0, 255, 200}, 2))},
      {"mask", lightOverDark, OdnPictureKind::kMask,
       Concat(Repeat({0x20, 0x20, 0x20}, 2), Repeat({0xe0, 0xe0, 0xe0}, 2))},
      {"row left to right", oneRow, OdnPictureKind::kScreen, {3, 2, 1, 7, 6, 5, 11, 10, 9}},
  };
  for (const Case& c : kCases) {
    std::string error;
    std::optional<std::vector<uint8_t>> pixels = EnginePixels(c.image, c.kind, &error);
    ASSERT_TRUE(pixels.has_value()) << c.name << ": " << error;
    EXPECT_EQ(*pixels, c.want) << c.name;
  }
}

// 5 x 3 = 15 pixels, so the coded picture ends in a short group.
TEST(EncodeOdnPicture, DecodesBackBottomRowFirst) {
  const RgbaImage picture = Rows(5, {{255, 0, 0, 9}, {10, 20, 30, 40}, {0, 0, 255, 7}});
  for (OdnPictureKind kind : {OdnPictureKind::kScreen, OdnPictureKind::kSprite}) {
    std::optional<std::vector<uint8_t>> entry = EncodeOdnPicture(picture, kind);
    ASSERT_TRUE(entry.has_value());
    const size_t pixelBytes = PixelBytesOf(kind);
    const odnkit_reference::DecodedPicture decoded = odnkit_reference::DecodeRle(*entry, pixelBytes, 15);
    EXPECT_EQ(decoded.pixels, *EnginePixels(picture, kind));
    // The reader must use up the entry exactly, so stray bytes after the last pixel would fail.
    EXPECT_EQ(decoded.consumed, entry->size());
    ASSERT_EQ(decoded.pixels.size(), 15 * pixelBytes);
    // Fixed positions check the order without leaning on EnginePixels, which also supplied the
    // expected pixels above. Red is byte 2 of a pixel, so the last one is at 14 x 3 + 2 = 44 for a
    // screen and 14 x 4 + 2 = 58 for a sprite.
    EXPECT_EQ(decoded.pixels[0], 255) << "first pixel is the bottom row's blue";
    EXPECT_EQ(decoded.pixels[14 * pixelBytes + 2], 255) << "last pixel is the top row's red";
  }
}

TEST(EnginePixels, RefusesBadPictures) {
  struct Case {
    RgbaImage image;
    OdnPictureKind kind;
    const char* error;
  };
  // The mask's odd pixel is in the bottom row, which is scanned first but reported by its top-down
  // number, 1. The second picture is one byte short of 16. The third has sides whose byte count
  // wraps to 0 in 64 bits, so it must not pass for a match with its empty buffer.
  const Case kCases[] = {
      {Rows(2, {{9, 9, 9, 255}, {9, 9, 8, 255}}), OdnPictureKind::kMask, "mask pixel (0, 1) is not grey"},
      {RgbaImage{2, 2, std::vector<uint8_t>(15)}, OdnPictureKind::kScreen, "not 2 x 2 x 4"},
      {RgbaImage{0x80000000u, 0x80000000u, {}}, OdnPictureKind::kSprite, "holds 0 bytes"},
  };
  for (const Case& c : kCases) {
    std::string error;
    // Goes through EncodeOdnPicture to show that the reason from EnginePixels reaches its caller
    // unchanged.
    EXPECT_FALSE(EncodeOdnPicture(c.image, c.kind, &error).has_value()) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(DropAlpha, KeepsColourAsStored) {
  // The first pixel has alpha 0 and still keeps 1, 2, 3; blending or premultiplying would change
  // it.
  EXPECT_EQ(DropAlpha(std::vector<uint8_t>{1, 2, 3, 0, 5, 6, 7, 255}), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
}

}  // namespace
}  // namespace odnkit
