// The full-screen message log (mode 60): four pages of the message history over a picture, newest at
// the bottom, with name plates and voice icons; two arrows scroll and a voice icon replays its voice.
// It exists once SetFullLogMode has named its picture. Points are game coordinates.
#pragma once

// The render thread's compositor of mode 60.
void ComposeBacklogScreen();
// Frees the screen's buffers (shut-down).
bool FreeBacklogScreen();
// Enables the full-screen log on the sprite picture `picture` (the command SetFullLogMode); the
// buffers are made the first time only.
bool InitBacklogScreen(int picture);
// True once SetFullLogMode has set up the full-screen log.
bool HasBacklogScreen();
// Opens the full-screen log from the current mode; false in a mode it does not open from, true
// (without opening) when there is no screen or a text page is not waiting for a click.
bool OpenBacklogScreen();
// A left click on the full-screen log (mode 60): the arrows scroll, a voice icon replays.
bool BacklogScreenClick(int x, int y);
// The hover highlight of the arrows and voice icons.
bool BacklogScreenMouseMove(int x, int y);
// Returns to the mode the log was opened from (the right click).
bool CloseBacklogScreen();

// No screen, as before a run (SetFullLogMode of an earlier run does not carry over).
void ResetBacklogScreen();

// The screen table's handlers.
bool BacklogLeftClick(int x, int y);
bool BacklogRightClick(int x, int y);
void BacklogHover(int x, int y);
