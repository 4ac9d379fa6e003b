// The yes/no confirm box of every question the engine asks: drawn over a frozen picture of the
// screen in game mode 70, answered with the mouse or the keys. Its row of the screen table holds
// the compose, click, hover and key handlers below.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"

// What yes carries out; gConfirmAction holds the code. The question shown is strip (code mod 10).
enum class ConfirmAction : int32_t {
  None = 0,
  TitleReturn = 1,
  Quit = 2,
  LoadMenuSlot = 4,      // argument: the load-menu button
  TitleEntry = 5,        // the title return while saving is closed
  RetryDisc = 6,
  TitleEntryVariant = 7,  // TitleEntry while gTitleConfirmVariant is set
  SaveSlot = 13,         // argument: the slot record
  LoadSlot = 14,         // argument: the slot record
  QuickLoad = 24,
  QuickLoadUncalled = 30,  // asked by nobody; yes quick-loads as QuickLoad does
};

extern int32_t gConfirmAction;  // the code of the ConfirmAction that yes carries out; 0 none
extern int32_t gConfirmArg;
extern PixelBuffer gConfirmBoxFrame;         // the frozen screen with the box drawn in (screen-sized)
extern LayerState gConfirmSavedHighlight;    // LayerMenuHighlight as it was when the box opened
extern int32_t gConfirmHoverState;           // the button last hovered: 0 yes, 1 no, -1 none
extern uint8_t gConfirmStoppedMovie;         // 1 when opening the box stopped a movie
extern uint8_t gTitleConfirmVariant;         // the title question of the special menu bar
extern std::string gRetryExplorePath;        // the disc folder that yes of RetryDisc looks for again

// Allocates the frozen frame and decodes the box picture (Data00.odn picture 29).
void InitConfirmBox();
void FreeConfirmBox();
// Opens a box for the action; ignored in mode 53, and while a box is already open.
void OpenConfirmBox(ConfirmAction action, int argument);
// The render thread's compositor of mode 70.
void ComposeConfirmBox();
// Hover and clicks in mode 70, game coordinates. A right click anywhere answers no.
void ConfirmBoxMouseMove(int x, int y);
bool ConfirmBoxClick(int x, int y);
bool ConfirmBoxRightClick(int x, int y);
// Left and Right put the cursor on yes and no; Esc is ignored while a box is open.
bool ConfirmBoxKey(int vk);
// Puts the cursor on the yes (0) or the no (1) button (Left and Right keys).
void MoveCursorToConfirmButton(int which);
void SetTitleConfirmVariant(int value);
// Keeps the disc folder for the retry (at most the longest path a disc folder may have).
void SetRetryExplorePath(std::string_view path);
// The state of this module as before a run.
void ResetConfirmBox();
