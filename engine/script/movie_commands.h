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

// "snd\\" + the script's name. The name is resolved inside the game folder like every other file, so
// one that climbs out ("..\\x") or is absolute counts as missing.
std::string MoviePathOf(std::string_view name);

int CmdLoadMovie(const ScriptCommand& c);
int CmdLoadMovieEx(const ScriptCommand& c);
int CmdStartMovie(const ScriptCommand& c);
int CmdStartMovieEx(const ScriptCommand& c);
int CmdStopMovie(const ScriptCommand& c);
int CmdAltRock(const ScriptCommand& c);
int CmdEndMovie(const ScriptCommand& c);
