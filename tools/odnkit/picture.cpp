/*
 * Turns RGBA pictures into the entries of the game's archives. EncodeOdnPictureFile reads a PNG
 * and hands it to EncodeOdnPicture, which has EnginePixels check and reorder the pixels and then
 * run-length codes them. The picture kind travels down the whole path, and failures come back as
 * an empty optional with the reason in `error`.
 */
#include "tools/odnkit/picture.h"

#include "format/odn_format.h"
#include "tools/odnkit/png_io.h"
#include "tools/odnkit/rle_encoder.h"

namespace odnkit {

size_t PixelBytesOf(OdnPictureKind kind) {
  return kind == OdnPictureKind::kSprite ? kOdnRgbaPixelBytes : kOdnRgbPixelBytes;
}

std::vector<uint8_t> DropAlpha(std::span<const uint8_t> rgba) {
  std::vector<uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  // Only whole pixels are taken: 10 input bytes give 6 output bytes and the last 2 are ignored.
  for (size_t i = 0; i + 4 <= rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return rgb;
}

std::optional<std::vector<uint8_t>> EnginePixels(const RgbaImage& image, OdnPictureKind kind, std::string* error) {
  const size_t width = image.width, height = image.height;
  const uint64_t count = uint64_t{image.width} * image.height;
  // The division comes first because `count * 4` can wrap: 0x80000000 x 0x80000000 is 2^62 pixels,
  // and four times that is 0 in 64 bits, which would match an empty buffer. The second test
  // catches surplus bytes, such as 17 for 2 x 2.
  if (count > image.pixels.size() / 4 || count * 4 != image.pixels.size()) {
    if (error != nullptr) *error = "picture holds " + std::to_string(image.pixels.size()) + " bytes, not " +
                                   std::to_string(width) + " x " + std::to_string(height) + " x 4";
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  out.reserve(width * height * PixelBytesOf(kind));
  // The index is unsigned, so it is compared before it is lowered: height 3 visits rows 2, 1, 0,
  // and height 0 visits none.
  for (size_t row = height; row-- > 0;) {
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = image.pixels.data() + (row * width + x) * 4;
      const uint8_t red = p[0], green = p[1], blue = p[2], alpha = p[3];
      switch (kind) {
        case OdnPictureKind::kScreen:
          out.insert(out.end(), {blue, green, red});
          break;
        case OdnPictureKind::kSprite:
          out.insert(out.end(), {blue, green, red, alpha});
          break;
        case OdnPictureKind::kMask:
          if (red != green || green != blue) {
            if (error != nullptr) *error = "mask pixel (" + std::to_string(x) + ", " + std::to_string(row) +
                                           ") is not grey";
            return std::nullopt;
          }
          out.insert(out.end(), {red, red, red});
          break;
      }
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> EncodeOdnPicture(const RgbaImage& image, OdnPictureKind kind,
                                                     std::string* error) {
  std::optional<std::vector<uint8_t>> pixels = EnginePixels(image, kind, error);
  if (!pixels) return std::nullopt;
  // The coder must get the pixel size that EnginePixels used, so both take it from the kind.
  return EncodeOdnRle(*pixels, PixelBytesOf(kind));
}

std::optional<std::vector<uint8_t>> EncodeOdnPictureFile(const std::filesystem::path& png, OdnPictureKind kind,
                                                         std::string* error) {
  std::optional<RgbaImage> image = ReadPngFile(png, error);
  if (!image) return std::nullopt;
  std::optional<std::vector<uint8_t>> entry = EncodeOdnPicture(*image, kind, error);
  // Added only for conversion failures; ReadPngFile has already put the path before a decoding
  // error.
  if (!entry && error != nullptr) *error = png.string() + ": " + *error;
  return entry;
}

}  // namespace odnkit
