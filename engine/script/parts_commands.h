// Object parts, free parts and animation commands.
#pragma once
#include "engine/core/frame_buffers.h"
#include "engine/state/object_parts.h"

struct ScriptCommand;

// Places gFreeParts for SetFreeParts (picture, x, y, width, height, source x, source y): the picture
// is decoded at the size the record holds before the call (the free space's, or the previous
// picture's), then the record takes the new place and size with alpha 0. A size the free-parts
// buffers cannot hold, or no buffers at all, is refused with a message: false, nothing changed.
bool PlaceFreeParts(const ScriptCommand& c);

int CmdSetObjParts(const ScriptCommand& c);
int CmdSetObjPartsLst(const ScriptCommand& c);
int CmdEraseObjParts(const ScriptCommand& c);
int CmdMoveObjParts(const ScriptCommand& c);
int CmdSetFreeParts(const ScriptCommand& c);
int CmdEraseFreeParts(const ScriptCommand& c);
int CmdCreateFreeSpace(const ScriptCommand& c);
int CmdStartPatrsEffect(const ScriptCommand& c);
int CmdStartObjectAnime(const ScriptCommand& c);
int CmdEraseRoll(const ScriptCommand& c);

// Runs screen-script entry `entry` for Anime slot `slot` (its frame statements define the frames) and
// keeps the entry number; a slot outside the three does nothing.
void SetupAnime(int slot, int entry);

// The animation commands of this group, for the command table. Results as the interpreter returns them.
int CmdLoadAnimeFile(const ScriptCommand& c);
int CmdLoadAnimeBuffer(const ScriptCommand& c);
int CmdStartAnime(const ScriptCommand& c);
int CmdStopAnime(const ScriptCommand& c);
int CmdAnimeSetup(const ScriptCommand& c);
int CmdAnimeSrart(const ScriptCommand& c);
int CmdAnimeWait(const ScriptCommand& c);

// The state of this module as before a run: no object-parts picture.
void ResetPartsCommandsState();
