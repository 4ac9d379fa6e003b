// Writer of the raw frame store: screen-sized pictures one after the other in the engine's pixel layout
// (bottom row first; blue, green, red), with no index and no coding, so frame n starts at n x w x h x 3.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/odnkit/picture.h"

namespace odnkit {

// Fails when there are no frames or they are not all of one size.
std::optional<std::vector<uint8_t>> BuildRawFrames(std::span<const RgbaImage> frames, std::string* error = nullptr);
bool WriteRawFramesFile(const std::filesystem::path& path, std::span<const RgbaImage> frames,
                        std::string* error = nullptr);

}  // namespace odnkit
