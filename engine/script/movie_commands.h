// Movie commands.
#pragma once
#include <array>

#include "engine/core/layers.h"

// The path of the last movie loaded ("snd\\" and the script's file name), zero-terminated.
extern std::array<char, 256> gMoviePath;
// 1 a small movie plays; 2, 4, 8 one with a wait kind; 0x1000 the full-screen movie; 0 none.
inline SharedInt32& gMovieFlags = gLayers[LayerMovie].flags;

// The state of this module as before a run: no movie path.
void ResetMovieCommandsState();
