// Movie commands.
#pragma once
#include <array>

// The path of the last movie loaded ("snd\\" and the script's file name), zero-terminated.
extern std::array<char, 256> gMoviePath;
