#include "engine/script/temp_movie_commands.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the temp movie commands are built.
void ClearRandomMovie() { PlaceholderCall("ClearRandomMovie", 0); }

// Placeholder until the temp movie commands are built.
void ClearFakePoint() { PlaceholderCall("ClearFakePoint", 0); }

void ResetTempMovieState() {
  gTempMovie = {};
  gJpegClips.fill(0);
  gRandomMovie = {};
}
