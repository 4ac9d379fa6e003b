#include "engine/media/window_movie.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until window movies are built.
bool StopWindowMovie() { return PlaceholderCall("StopWindowMovie", 1) != 0; }
