#include "engine/core/animations.h"

#include <string>

#include "engine/core/placeholder_calls.h"
#include "engine/script/play_state.h"

// Placeholder until the frame animations are built.
void ClearFrameAnimations() { PlaceholderCall("ClearFrameAnimations", 0); }

// Placeholder until frame animations and Anime slots are built: a play-once slot ends at its first
// step, so a script waiting for it goes on.
void TickAnime(LayerState& record, int slot, PixelBuffer& colour, PixelBuffer& mask) {
  PlaceholderCall("TickAnime", 0, std::to_string(slot));
  if (record.flags & 0x2000) {
    record.flags = 0x60000;
    gScriptReady = 1;
  }
}

// Placeholder until frame animations and Anime slots are built.
void GetAnimeLastFrame(int slot, LayerState& record) { PlaceholderCall("GetAnimeLastFrame", 0, std::to_string(slot)); }

// Placeholder until the frame animations are built.
void TickFrameAnimations() { PlaceholderCall("TickFrameAnimations", 0); }
