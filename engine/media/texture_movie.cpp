#include "engine/media/texture_movie.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until texture movies are built: there is never a movie texture.
bool StopTextureMovie() { return PlaceholderCall("StopTextureMovie", 0) != 0; }

// Placeholder until texture movies are built: no movie ever ends.
bool IsTextureMovieFinished() { return PlaceholderCall("IsTextureMovieFinished", 0) != 0; }
