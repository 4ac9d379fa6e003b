#include "engine/core/jpeg_movie.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until JPEG background movies are built.
void CloseJpegMovie() { PlaceholderCall("CloseJpegMovie", 0); }

// Placeholder until JPEG background movies are built.
void TickJpegMovieCounters() { PlaceholderCall("TickJpegMovieCounters", 0); }

// Placeholder until JPEG background movies are built: no movie opens.
bool OpenJpegMovie(int clip, const char* fileName) {
  return PlaceholderCall("OpenJpegMovie", 1, std::to_string(clip)) != 0;
}
// Placeholder until JPEG background movies are built: no movie is open, so nothing is decoded.
int DecodeJpegMovieFrame(PixelBuffer& dst, int frame) {
  return PlaceholderCall("DecodeJpegMovieFrame", 0, std::to_string(frame));
}

// Placeholder until JPEG background movies are built.
int GetJpegMovieLastFrame() { return PlaceholderCall("GetJpegMovieLastFrame", 0); }
