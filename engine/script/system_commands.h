// Mode, menu and system commands.
#pragma once
#include <cstdint>

#include "engine/core/layers.h"
#include "engine/state/system_menu.h"

struct ScriptCommand;

// SetMode (mode): stores any mode it is given and prepares what that mode needs.
int CmdSetMode(const ScriptCommand& c);
// SetModeEx (kind, entry): an extra-menu screen, with input (kind 0, mode 61) or without (1, mode 62).
int CmdSetModeEx(const ScriptCommand& c);

// SetWait (ms, clicks): a timed wait in mode 27, unless skipping or Ctrl.
int CmdSetWait(const ScriptCommand& c);
// SetQldDialog (): the quick-load question, when a quick save exists.
int CmdSetQldDialog(const ScriptCommand& c);
// CloseSaveMenu () and OpenSaveMenu (): refuse or allow saving and loading.
int CmdCloseSaveMenu(const ScriptCommand& c);
int CmdOpenSaveMenu(const ScriptCommand& c);
// SetMenubar (value; name) and EraseMenubar (): the title-return target and its question.
int CmdSetMenubar(const ScriptCommand& c);
int CmdEraseMenubar(const ScriptCommand& c);
// AutoSave (): data\Auto.odn at the position of this statement.
int CmdAutoSave(const ScriptCommand& c);
// System_Skip (allow), System_Lock (), System_UnLock ().
int CmdSystemSkip(const ScriptCommand& c);
int CmdSystemLock(const ScriptCommand& c);
int CmdSystemUnLock(const ScriptCommand& c);
// Game_END (now): ends the game at once, or asks first.
int CmdGameEnd(const ScriptCommand& c);
// SetSaveSysSetup (save entry, load entry): the entries of the save and load screens.
int CmdSetSaveSysSetup(const ScriptCommand& c);
// Reset () and Release (): the whole play state, or only the presentation.
int CmdReset(const ScriptCommand& c);
int CmdRelease(const ScriptCommand& c);
// SetInitialize (title; three names): the window title (99 bytes) and the character names (47).
int CmdSetInitialize(const ScriptCommand& c);
// OpenFile (path): a file of the game folder, opened by the desktop.
int CmdOpenFile(const ScriptCommand& c);
// SetURL (address): an http or https address in the desktop's browser, out of full screen first.
int CmdSetURL(const ScriptCommand& c);
// The state of this module as before a run: no mode-flag button, saving and loading allowed.
void ResetSystemCommandsState();
