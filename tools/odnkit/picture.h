// Pictures in memory and their conversion to the pixel layouts of the game's archives.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace odnkit {

// A picture as image files hold it: rows top-down, 4 bytes per pixel (red, green, blue, alpha).
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4 bytes
};

// What an archive entry's pixels are; decides their size and byte layout.
enum class OdnPictureKind : uint8_t {
  kScreen,  // 3 bytes: blue, green, red; alpha is dropped (full-screen pictures)
  kSprite,  // 4 bytes: blue, green, red, alpha (sprites and free parts)
  kMask,    // 3 bytes: the grey value, the rule mask's threshold, in all three (rule masks)
};

size_t PixelBytesOf(OdnPictureKind kind);

// RGBA bytes to RGB bytes in the same order; the colour is kept as stored, not blended over anything.
std::vector<uint8_t> DropAlpha(std::span<const uint8_t> rgba);

// The picture's pixels in the engine's order: bottom row first, then upwards, no row padding.
// A mask fails on a pixel whose red, green and blue differ, since its threshold would be ambiguous;
// its alpha is ignored.
std::optional<std::vector<uint8_t>> EnginePixels(const RgbaImage& image, OdnPictureKind kind,
                                                 std::string* error = nullptr);

// The archive entry of a picture: its engine pixels run-length coded.
std::optional<std::vector<uint8_t>> EncodeOdnPicture(const RgbaImage& image, OdnPictureKind kind,
                                                     std::string* error = nullptr);
std::optional<std::vector<uint8_t>> EncodeOdnPictureFile(const std::filesystem::path& png, OdnPictureKind kind,
                                                         std::string* error = nullptr);

}  // namespace odnkit
