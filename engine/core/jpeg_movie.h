// JPEG background movies.
#pragma once

void CloseJpegMovie();
// One step of the temp-movie counters (the script step calls it while a counted movie plays).
void TickJpegMovieCounters();
