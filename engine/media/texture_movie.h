// Movies played into the movie texture, which the presenter draws over the game screen: the small
// movie at LayerMovie in a 512 x 256 texture, the full-screen movie in an 800 x 600 one. The platform's
// movie service decodes on its own thread and hands each frame to CopyMovieFrame; the sound goes into
// the mixer at the movie volume.
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/core/presentation.h"
#include "platform/present.h"

struct MovieClearSize {
  int width = 0, height = 0;
};
// The area of the texture cleared when the movie stops (as asked; the clear is kept within the texture).
extern MovieClearSize gMovieClearSize;

// Stops a movie that plays, makes the movie texture clearWidth x clearHeight when it is not (under
// gEngineLock), and opens the game file `path` into it. False when the file cannot be played (stderr
// says why): the movie is then one that ends as soon as it is run.
bool BuildTextureMovieGraph(std::string_view path, int clearWidth, int clearHeight);
bool RunTextureMovie();
// A settings level: level x 150 - 3000 hundredths of a decibel (-1, music off, gives -3150).
bool SetTextureMovieVolume(int32_t level);
int32_t MovieVolumeOf(int32_t level);
// Stops the movie, waiting for its thread, and clears gMovieClearSize of the texture to zero.
// False when there is no texture.
bool StopTextureMovie();
// True once when the movie has ended since it was run (or, for a file that could not be played,
// once it was run); false without a movie.
bool IsTextureMovieFinished();

// Copies one frame (top-down BGRA) into the texture's top-left corner, as much of it as fits, at the
// texture's own pitch; the rest of the texture keeps what it held. False when there is no texture or
// the frame is empty. Takes the texture's mutex.
bool CopyMovieFrame(Texture& texture, const platform::Picture& frame);

// No movie, the clear size zero (the reset for a run).
void ResetTextureMovieState();
