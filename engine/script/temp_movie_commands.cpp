#include "engine/script/temp_movie_commands.h"

#include "engine/core/placeholder_calls.h"

TempMovieRecord gTempMovie{};
std::array<uint8_t, 100> gJpegClips{};
RandomMovieRecord gRandomMovie{};

// Placeholder until the temp movie commands are built.
void ClearRandomMovie() { PlaceholderCall("ClearRandomMovie", 0); }

// Placeholder until the temp movie commands are built.
void ClearFakePoint() { PlaceholderCall("ClearFakePoint", 0); }
