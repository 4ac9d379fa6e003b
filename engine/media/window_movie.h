// Movies played in a child window.
#pragma once
#include <cstdint>

bool StopWindowMovie();
// 0 when the window movie has ended (it is then stopped), else movieFlags unchanged.
int32_t PollWindowMovieEnd(int32_t movieFlags);
