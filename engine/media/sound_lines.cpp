#include "engine/media/sound_lines.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until sound lines are built.
bool StopSoundLine(int line) { return PlaceholderCall("StopSoundLine", 1, std::to_string(line)) != 0; }

// Placeholder until sound lines are built: no line has a buffer.
int GetSoundLinePosition(int line) { return PlaceholderCall("GetSoundLinePosition", 0, std::to_string(line)); }
// Placeholder until sound lines are built.
void ClearSoundLineMark(int line) { PlaceholderCall("ClearSoundLineMark", 0, std::to_string(line)); }
// Placeholder until sound lines are built.
void TickScriptFrameWait() { PlaceholderCall("TickScriptFrameWait", 0); }
// Placeholder until sound lines are built.
bool StopAllSoundLines() { return PlaceholderCall("StopAllSoundLines", 1) != 0; }
// Placeholder until sound lines are built.
void PollSoundLines() { PlaceholderCall("PollSoundLines", 0); }
