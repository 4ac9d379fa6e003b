#include "engine/core/compositor.h"

#include <algorithm>

#include "engine/core/frame_buffers.h"
#include "engine/core/placeholder_calls.h"

// Placeholder until the adventure compositor is built: the frame shows the background picture.
bool ComposeAdventureFrame() {
  PlaceholderCall("ComposeAdventureFrame", 1);
  if (gFrameBuffer.size() == gBackgroundImage.size()) std::copy(gBackgroundImage.begin(), gBackgroundImage.end(), gFrameBuffer.begin());
  return true;
}
