// The sample game's movie, made from frames drawn here and a synthesised tone; the build encodes
// them with ffmpeg into the game's snd folder.
#pragma once
#include <filesystem>
#include <string>

namespace sample {

inline constexpr int kMovieWidth = 320, kMovieHeight = 240, kMovieFps = 25, kMovieSeconds = 3;

// folder/movie/frames.rgb (kMovieFps x kMovieSeconds frames, 24-bit RGB, top-down, one after the
// other) and folder/movie/tone.wav (stereo, as long as the frames).
bool WriteMovieSources(const std::filesystem::path& folder, std::string* error);

}  // namespace sample
