// The sample game's JPEG background movie, drawn in code: a sea with rolling waves and a boat that
// crosses it, one clip of frames that loops. odnpack jpegmovie packs the frames into "mv\sea.dat".
#pragma once
#include <filesystem>
#include <string>

#include "sample/tools/canvas.h"

namespace sample {

inline constexpr int kSeaMovieFrames = 16;

// Frame `frame` (0 .. kSeaMovieFrames - 1) of the clip, screen-sized.
Canvas DrawSeaFrame(int frame);

// Writes the frames as PNG files folder/sea/00.png, 01.png ..., in play order.
bool WriteSeaMovieFrames(const std::filesystem::path& folder, std::string* error);

}  // namespace sample
