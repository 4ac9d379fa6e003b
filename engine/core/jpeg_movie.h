// JPEG background movies: a movie file holds clips, each a run of full-screen JPEG frames with a table
// of their sizes. One clip is open at a time; the compositor decodes its frames into the background.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/frame_buffers.h"

// The size table holds this many frames; a clip whose last frame index is larger is refused.
inline constexpr int kJpegMovieMaxFrames = 1024;
// Bytes skipped at the start of every clip before its last-frame index.
inline constexpr int kJpegMovieClipHeader = 192;

void CloseJpegMovie();
// Opens the movie file and reads the tables of clip `clip`. A file that is open already under the same
// name is rewound; any other name closes it first. False, with the movie closed, when the file cannot
// be opened or the clip's tables do not fit the file.
bool OpenJpegMovie(int clip, const char* fileName);
// Decodes frame `frame` of the open clip into dst (a screen-sized work image); returns the next frame
// index, 0 after the last frame or when no movie is open. A frame index outside the clip decodes the
// first frame. A frame that fails to decode keeps the rows decoded so far; a frame that is not a
// screen-sized colour JPEG leaves dst as it was.
int DecodeJpegMovieFrame(PixelBuffer& dst, int frame);
// The index of the open clip's last frame (0 when none is open).
int GetJpegMovieLastFrame();

// Decodes one JPEG stream of w x h pixels, 3 components, into a bottom-up blue-green-red image of w x h
// (dst holds at least w x h x 3 bytes). False when libjpeg gave up or the stream has another size or
// colour layout; in the second case dst is left as it was. Shared by the movie player and the tests.
// `problem` receives libjpeg's message when it gave up or warned.
bool DecodeJpegFrame(std::span<const uint8_t> jpeg, std::span<uint8_t> dst, int w, int h,
                     std::string* problem = nullptr);
