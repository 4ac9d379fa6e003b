#include "engine/media/window_movie.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until window movies are built.
bool StopWindowMovie() { return PlaceholderCall("StopWindowMovie", 1) != 0; }

// Placeholder until window movies are built: the movie never ends.
int32_t PollWindowMovieEnd(int32_t movieFlags) {
  return PlaceholderCall("PollWindowMovieEnd", movieFlags, std::to_string(movieFlags));
}
