/*
 * Checks each picture against the size of the first, converts it with EnginePixels and appends the
 * bytes to one buffer, which is then written in a single call. A failure at any frame gives up the
 * whole result, so a list that is only partly good yields no bytes at all.
 */
#include "tools/odnkit/raw_frames.h"

#include "tools/odnkit/file_io.h"

namespace odnkit {

std::optional<std::vector<uint8_t>> BuildRawFrames(std::span<const RgbaImage> frames, std::string* error) {
  if (frames.empty()) {
    if (error != nullptr) *error = "no frames";
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The reader finds a frame by its number alone, so every frame must have the first one's size.
    if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
      if (error != nullptr)
        *error = "frame " + std::to_string(i) + " is " + std::to_string(frames[i].width) + " x " +
                 std::to_string(frames[i].height) + ", not " + std::to_string(frames[0].width) + " x " +
                 std::to_string(frames[0].height) + " like frame 0";
      return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> pixels = EnginePixels(frames[i], OdnPictureKind::kScreen, error);
    if (!pixels) return std::nullopt;
    out.insert(out.end(), pixels->begin(), pixels->end());
  }
  return out;
}

bool WriteRawFramesFile(const std::filesystem::path& path, std::span<const RgbaImage> frames, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = BuildRawFrames(frames, error);
  // `&&` stops before the write when building failed, so a file already at `path` is then left as
  // it was.
  return bytes && WriteFileBytes(path, *bytes, error);
}

}  // namespace odnkit
