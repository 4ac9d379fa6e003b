/*
 * Checks that pictures survive a round trip through the kit's own PNGs, that PNGs in other layouts
 * arrive as 8-bit RGBA, and that damaged input fails with a useful message. ForeignPng makes the
 * other layouts with libpng's simplified writer, since EncodePng writes RGBA only. The damaged
 * files are cut or altered copies of one good PNG.
 */
#include "tools/odnkit/png_io.h"

#include <png.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace odnkit {
namespace {

// A PNG in another layout than the kit writes, made with libpng's simplified writer.
std::vector<uint8_t> ForeignPng(uint32_t width, uint32_t height, uint32_t format, const void* pixels,
                                const void* colormap = nullptr, uint32_t colormapEntries = 0) {
  png_image image;
  // libpng expects unused fields, its own pointer among them, to be zero.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colormapEntries;
  png_alloc_size_t size = 0;
  // With no buffer the call only reports the size needed; the second call writes and sets `size`
  // to the bytes really used. The first 0 keeps 16-bit input at 16 bits, the second lets libpng
  // work out the row stride.
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap), 0);
  std::vector<uint8_t> bytes(size);
  EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap), 0) << image.message;
  bytes.resize(size);
  return bytes;
}

TEST(Png, KitPngsReadBackExactly) {
  // Colour under zero alpha must survive: sprites keep it and a premultiplying reader would lose it.
  const RgbaImage picture{3, 2, {255, 0, 0, 0, 1, 2, 3, 4, 9, 8, 7, 255, 0, 0, 0, 0, 128, 64, 32, 16, 5, 5, 5, 5}};
  std::string error;
  std::optional<std::vector<uint8_t>> png = EncodePng(picture, &error);
  ASSERT_TRUE(png.has_value()) << error;
  std::optional<RgbaImage> back = DecodePng(*png, &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->height, 2u);
  EXPECT_EQ(back->pixels, picture.pixels);
}

TEST(Png, OtherLayoutsBecomeRgba8) {
  const uint8_t grey[] = {0, 0x80, 0xff};
  const uint8_t greyAlpha[] = {0x10, 0x00, 0x20, 0x7f, 0x30, 0xff};
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // 0x8080 is 257 x 128, so scaling to 8 bits gives exactly 128. Applying a gamma conversion would
  // give another value.
  const uint16_t grey16[] = {0x0000, 0x8080, 0xffff};
  // Out of order on purpose: index 2 picks 70, 80, 90 for the first pixel, so ignoring the indexes
  // would show.
  const uint8_t indexes[] = {2, 0, 1};
  const uint8_t palette[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    std::vector<uint8_t> want;
  };
  const Case kCases[] = {
      {"grey", ForeignPng(3, 1, PNG_FORMAT_GRAY, grey), {0, 0, 0, 255, 0x80, 0x80, 0x80, 255, 255, 255, 255, 255}},
      {"grey with alpha", ForeignPng(3, 1, PNG_FORMAT_GA, greyAlpha),
       {0x10, 0x10, 0x10, 0x00, 0x20, 0x20, 0x20, 0x7f, 0x30, 0x30, 0x30, 0xff}},
      {"rgb", ForeignPng(3, 1, PNG_FORMAT_RGB, rgb), {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}},
      {"16-bit grey", ForeignPng(3, 1, PNG_FORMAT_LINEAR_Y, grey16),
       {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
      {"palette", ForeignPng(3, 1, PNG_FORMAT_RGB_COLORMAP, indexes, palette, 3),
       {70, 80, 90, 255, 10, 20, 30, 255, 40, 50, 60, 255}},
  };
  for (const Case& c : kCases) {
    std::string error;
    std::optional<RgbaImage> image = DecodePng(c.png, &error);
    ASSERT_TRUE(image.has_value()) << c.name << ": " << error;
    EXPECT_EQ(image->pixels, c.want) << c.name;
  }
}

TEST(Png, BrokenFilesFailWithAReason) {
  const RgbaImage picture{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0x5a)};
  const std::vector<uint8_t> good = EncodePng(picture).value();
  std::vector<uint8_t> badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 8 and its data 13, so offset 30 falls
  // in the checksum at 29 to 32. The width and height stay valid and only the checksum is wrong.
  badCrc[30] ^= 0x01;  // inside the header chunk
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // The GIF has 10 bytes, so it fails on its content and not its length. The bare signature passes
  // LooksLikePng and then runs out in ReadFromStream. Cutting 20 bytes removes the 12-byte end
  // chunk, the pixel chunk's 4-byte checksum and 4 bytes of its data.
  const Case kCases[] = {
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a PNG"},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "ends early"},
      {"cut in the pixel data", std::vector<uint8_t>(good.begin(), good.end() - 20), "bad PNG"},
      {"header damaged", badCrc, "bad PNG"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(DecodePng(c.bytes, &error).has_value()) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  // Here reading fails before any decoding, so ReadPngFile adds no prefix and the path has to come
  // from ReadFileBytes.
  EXPECT_FALSE(ReadPngFile("/nonexistent/picture.png", &error).has_value());
  EXPECT_NE(error.find("/nonexistent/picture.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace odnkit
