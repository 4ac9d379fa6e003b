// Writer of JPEG movie files: clips of full-screen JPEG frames, each clip with a table of its frame
// sizes, found through an index of clip offsets. The numbers are lower-case hex digits, each XORed with
// its mask from format/odn_format.h:
//   index        8 digits a clip: the clip's offset from the start of the file ^ index mask
//   clip         192 bytes the reader skips, 4 digits: last frame index ^ count mask,
//                6 digits a frame: its byte size ^ size mask, then the JPEG streams one after another
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/odnkit/picture.h"

namespace odnkit {

// A clip holds 1 to 1,024 frames; a frame's size must fit 6 hex digits.
inline constexpr size_t kJpegMovieMaxClipFrames = 1024;
inline constexpr size_t kJpegMovieMaxFrameBytes = 0xFFFFFF;
inline constexpr size_t kJpegMovieClipHeaderBytes = 192;
inline constexpr int kJpegMovieDefaultQuality = 85;

// One clip as the file stores it: its frames' JPEG streams, taken as they are (tests give damaged ones).
using JpegMovieClipStreams = std::vector<std::vector<uint8_t>>;

// A baseline 3-component JPEG of the picture (alpha dropped); quality 1 to 100.
std::optional<std::vector<uint8_t>> EncodeJpegFrame(const RgbaImage& image, int quality = kJpegMovieDefaultQuality,
                                                    std::string* error = nullptr);
// The movie file. Fails on no clips, a clip of no frames or more than 1,024, or a frame too large.
std::optional<std::vector<uint8_t>> BuildJpegMovie(std::span<const JpegMovieClipStreams> clips,
                                                   std::string* error = nullptr);
// Encodes the pictures of each clip and writes the file.
bool WriteJpegMovieFile(const std::filesystem::path& path, std::span<const std::vector<RgbaImage>> clips,
                        int quality = kJpegMovieDefaultQuality, std::string* error = nullptr);

}  // namespace odnkit
