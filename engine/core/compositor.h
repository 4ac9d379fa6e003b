// The adventure compositor: one frame of the adventure screen (every game mode below 50) into
// gFrameBuffer, in a fixed order of passes, and its smaller routines.
#pragma once
#include <array>

#include "engine/core/frame_buffers.h"
#include "engine/state/object_parts.h"

// The eight screen-sized buffers of SetSpriteEx; nothing draws them.
extern std::array<PixelBuffer, 8> gSpriteExBuffers;

// The caller holds gEngineLock. Result true.
bool ComposeAdventureFrame();
// A page with its window hidden that shows only a still background and still characters composes
// to the same bytes again once it has composed to them twice in a row, until a layer or a picture it
// is drawn from changes; such a frame is not composed again. The render step asks before it
// composes (true: gFrameBuffer holds the frame already) and, after a compose, reports whether the
// presented frame repeated the one before. Caller holds gEngineLock.
bool ReuseStillFrame();
void NoteFrameComposed(bool repeated);
// Counts one wrap of a movie-script clip (render thread); at the stop step the script runs on.
void TickScriptFrameWait();
// Composes the frame and copies it into gBackgroundImage, freezing the current picture.
bool ComposeFrameIntoBackground();
// The object-parts overlay (LayerObjParts), drawn at the depth its flags select.
void DrawObjPartsOverlay();
// The full-screen fade over the frame (masked by the fade's rule when it has one), or the quick
// load's fade.
void DrawFade();
// A simplified still into gDibBits for a save thumbnail.
bool ComposeStillForThumbnail();
// Draws the first `count` screen objects into the background (caller holds gEngineLock).
bool BakeObjectsIntoBackground(int count);
// Copies screen object n into the background; false for n outside the table.
bool WriteObjectToBackground(int n);
// Allocates the free-parts picture and mask at w x h (replacing earlier ones); false, with nothing
// changed, for a size outside the screen or when the memory is not there.
bool CreateFreePartsSpace(int w, int h);
// Allocates the SetSpriteEx buffers once; later calls keep them.
bool AllocSpriteExBuffers();
// Frees the buffers above (shut-down, under gEngineLock).
void FreeCompositorBuffers();
