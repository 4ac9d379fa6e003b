#include "engine/core/jpeg_movie.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until JPEG background movies are built.
void CloseJpegMovie() { PlaceholderCall("CloseJpegMovie", 0); }

// Placeholder until JPEG background movies are built.
void TickJpegMovieCounters() { PlaceholderCall("TickJpegMovieCounters", 0); }
