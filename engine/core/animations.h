// Frame animations and the Anime slots.
#pragma once
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"

// Clears the five frame-animation records (gFrameAnimations).
void ClearFrameAnimations();
// One step of the five frame animations (per-frame logic, main thread).
void TickFrameAnimations();
// One step of Anime slot `slot` for the layer record that shows it (render thread, compositor).
void TickAnime(LayerState& record, int slot, PixelBuffer& colour, PixelBuffer& mask);
// Sets the record's frame index to the slot's last frame (the click finish of an Anime_Wait).
void GetAnimeLastFrame(int slot, LayerState& record);
