// Sound lines of the movie scripts.
#pragma once

bool StopSoundLine(int line);
// The play position of the line's buffer; 0 without a buffer.
int GetSoundLinePosition(int line);
void ClearSoundLineMark(int line);
// Counts one wrap of a movie-script clip (compositor, render thread).
void TickScriptFrameWait();
// Stops every line's buffer without releasing it.
bool StopAllSoundLines();
// The per-frame step of the temp movie: lines that stopped playing are stopped and marked.
void PollSoundLines();
