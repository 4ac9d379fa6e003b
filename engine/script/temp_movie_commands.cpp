#include "engine/script/temp_movie_commands.h"

TempMovieRecord gTempMovie{};
std::array<uint8_t, 100> gJpegClips{};
RandomMovieRecord gRandomMovie{};
