// Script control commands: jumps between scripts and banks, skips, numbered positions, the one-level
// call and return, statements run together, and the scene title.
#pragma once
#include <array>

struct ScriptCommand;

// The title of the current scene (Shift-JIS, zero-terminated), shown by the save slots.
extern std::array<char, 48> gSceneTitle;

int CmdLoadScript(const ScriptCommand& c);
int CmdSkipScript(const ScriptCommand& c);
int CmdSetScriptPos(const ScriptCommand& c);
int CmdCallScript(const ScriptCommand& c);
int CmdCP_End(const ScriptCommand& c);
int CmdReleaseScript(const ScriptCommand& c);
int CmdLoadAdvScript(const ScriptCommand& c);
int CmdLoadSysScript(const ScriptCommand& c);
int CmdReadScript(const ScriptCommand& c);
int CmdSetTitle(const ScriptCommand& c);

// The scene title as before a run.
void ResetScriptControlState();
