// Temp movie commands: JPEG movies played as the background.
#pragma once
#include "engine/state/temp_movies.h"

// Clears the random-movie record (gRandomMovie).
void ClearRandomMovie();
// Clears the fake save point (gFakePoint).
void ClearFakePoint();
// The state of this module as before a run: no temp movie, no clips, no random-clip record.
void ResetTempMovieState();
