#include "engine/media/sound_lines.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until sound lines are built.
bool StopSoundLine(int line) { return PlaceholderCall("StopSoundLine", 1, std::to_string(line)) != 0; }
