// The yes/no confirm box of every question the engine asks: drawn over a frozen picture of the
// screen in game mode 70, answered with the mouse or the keys.
#pragma once
#include <cstdint>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"

extern int32_t gConfirmAction;  // the ConfirmAction that yes carries out; 0 none
extern int32_t gConfirmArg;
extern PixelBuffer gConfirmBoxFrame;         // the frozen screen with the box drawn in (800 x 600)
extern LayerState gConfirmSavedHighlight;    // LayerMenuHighlight as it was when the box opened
extern int32_t gConfirmHoverState;           // the button last hovered: 0 yes, 1 no, -1 none
extern uint8_t gConfirmStoppedMovie;         // 1 when opening the box stopped a movie
extern uint8_t gTitleConfirmVariant;         // the title question of the special menu bar

// Allocates the frozen frame and decodes the box picture (Data00.odn picture 29).
void InitConfirmBox();
void FreeConfirmBox();
// Opens a box for the action; ignored in mode 53, and while a box is already open.
void OpenConfirmBox(int action, int argument);
// The render thread's compositor of mode 70.
void ComposeConfirmBox();
// Hover and left click in mode 70, game coordinates. A right click is a click on no.
void ConfirmBoxMouseMove(int x, int y);
void ConfirmBoxClick(int x, int y);
// Puts the cursor on the yes (0) or the no (1) button (Left and Right keys).
void MoveCursorToConfirmButton(int which);
void SetTitleConfirmVariant(int value);
// The state of this module as before a run.
void ResetConfirmBox();
