#include "engine/script/movie_commands.h"

std::array<char, 256> gMoviePath{};

void ResetMovieCommandsState() { gMoviePath.fill(0); }
