// The adventure compositor: one frame of the adventure screen (every game mode below 50) into
// gFrameBuffer, in a fixed order of passes, and its smaller routines.
#pragma once
#include <array>
#include <optional>

#include "engine/core/frame_buffers.h"
#include "engine/state/object_parts.h"

// The eight screen-sized buffers of SetSpriteEx; nothing draws them.
extern std::array<PixelBuffer, 8> gSpriteExBuffers;

// The caller holds gEngineLock. Result true.
bool ComposeAdventureFrame();
// Most pages at rest compose to the same bytes frame after frame, but for a few rows that move with
// the clock (the click-wait icon). The render step asks for a plan before it composes: the whole
// frame; only the moving rows (their draws clipped to them), once two composes with the same layers,
// window and pictures left every other row as it was; or nothing at all when nothing moves. After a
// compose it reports the rows in which the presented frame changed. Caller holds gEngineLock.
struct FramePlan {
  enum Kind { Whole, Rows, None } kind = Whole;
  FrameRows rows;  // for Rows
};
FramePlan PlanNextFrame();
// After a compose in part: whether what the frame is drawn from is still what the plan found. The
// main thread writes some layer fields without the lock; a frame composed in part while one changed
// would show the change in its moving rows alone, and is composed whole instead.
bool PlanStillHolds();
void NoteFrameComposed(std::optional<FrameRows> changed);
// A pass whose picture moves with the clock says which screen rows it draws.
void NoteRowsThatMove(int y, int h);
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
