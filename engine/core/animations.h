// Frame animations and Anime slots.
#pragma once

// Clears the five frame-animation records (gFrameAnimations).
void ClearFrameAnimations();
