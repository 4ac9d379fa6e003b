// Movies of the real backend, decoded with FFmpeg on a thread of their own: the video converted with
// libswscale to BGRA at the size the service asks for, the sound resampled with libswresample to the
// mixer's stereo 16-bit 44,100 Hz and streamed into one looping buffer.
#pragma once
#include <filesystem>
#include <memory>

#include "platform/movie.h"

namespace platform {

class AudioMixer;

// Null when the file cannot be opened or has neither a video nor a sound stream that can be decoded
// (stderr says why). Without a mixer the sound is left out. Unpaced, each frame is handed over as soon as
// it is decoded (the decode bench).
std::unique_ptr<Movie> OpenFfmpegMovie(const std::filesystem::path& file, MovieSettings settings,
                                       std::shared_ptr<AudioMixer> mixer, bool paced = true);

}  // namespace platform
