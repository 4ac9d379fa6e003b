// JPEG background movies.
#pragma once
#include "engine/core/frame_buffers.h"

void CloseJpegMovie();
// One step of the temp-movie counters (the script step calls it while a counted movie plays).
void TickJpegMovieCounters();
// Opens the movie file (or rewinds the open one) and reads the tables of clip `clip`.
bool OpenJpegMovie(int clip, const char* fileName);
// Decodes frame `frame` of the open clip into dst; returns the next frame index, 0 after the last
// frame or when no movie is open.
int DecodeJpegMovieFrame(PixelBuffer& dst, int frame);
// The frame index at which the open clip's last play ends.
int GetJpegMovieLastFrame();
