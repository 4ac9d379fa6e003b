// Object parts, free parts and animation commands.
#pragma once
#include "engine/core/frame_buffers.h"
#include "engine/state/object_parts.h"

struct ScriptCommand;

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
