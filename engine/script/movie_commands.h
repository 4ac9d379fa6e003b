// Movie commands: the script loads a movie file of the "snd" folder, starts it as the small movie at
// LayerMovie (with a wait kind) or as the skippable full-screen movie, and stops it.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/core/layers.h"

struct ScriptCommand;

// The path of the last movie loaded ("snd\\" and the script's file name), zero-terminated.
extern std::array<char, 256> gMoviePath;
// Bit 1 a small movie plays (the presenter draws it while the bit is set); 2, 4, 8 its wait kinds,
// set beside bit 1; 0x1000 the full-screen movie; 0 none.
inline SharedInt32& gMovieFlags = gLayers[LayerMovie].flags;

// The movie file of a script's name, "snd\\" + name, when the name stays inside the game folder: no
// absolute path, no drive letter, no ".." part. Empty otherwise, which no file answers to.
std::string MoviePathOf(std::string_view name);

int CmdLoadMovie(const ScriptCommand& c);
int CmdLoadMovieEx(const ScriptCommand& c);
int CmdStartMovie(const ScriptCommand& c);
int CmdStartMovieEx(const ScriptCommand& c);
int CmdStopMovie(const ScriptCommand& c);
int CmdAltRock(const ScriptCommand& c);
int CmdEndMovie(const ScriptCommand& c);

// The state of this module as before a run: no movie path.
void ResetMovieCommandsState();
