#include "engine/script/frame_logic.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the per-frame game logic is built.
bool UpdateFrameLogic() { return PlaceholderCall("UpdateFrameLogic", 1) != 0; }
