// Character commands: the two classic character slots (fades, cross-fades, slides) and the three
// extended slots with their blinking parts and staged changes.
#pragma once

struct ScriptCommand;

// Fills the slot's 64 waits from the quoted lists of entry `entry` of data06.odn. A missing file
// shows its error box and asks the engine to quit; false then, and for a slot outside 0..2.
bool LoadPartWaitTable(int entry, int slot);

// The commands of this group, for the command table. Results as the interpreter returns them.
int CmdSetCharactor(const ScriptCommand& c);
int CmdEraseCharactor(const ScriptCommand& c);
int CmdEraseCharaAll(const ScriptCommand& c);
int CmdChangeCharactor(const ScriptCommand& c);
int CmdSetCharactorLst(const ScriptCommand& c);
int CmdChangeCharactorLst(const ScriptCommand& c);
int CmdSetCharEffect(const ScriptCommand& c);
int CmdEraseCharEffect(const ScriptCommand& c);
int CmdSetCharactorEx(const ScriptCommand& c);
int CmdSetCharaPartsEx(const ScriptCommand& c);
int CmdChangeCharactorEx(const ScriptCommand& c);
int CmdChangeCharaPartsEx(const ScriptCommand& c);
int CmdShowCharactor(const ScriptCommand& c);
int CmdShowCharactorChange(const ScriptCommand& c);
int CmdShowCharactorParts(const ScriptCommand& c);
int CmdEraseCharactorEx(const ScriptCommand& c);
int CmdEraseCharaAllEx(const ScriptCommand& c);
int CmdSetCharaMode(const ScriptCommand& c);
int CmdSetSpriteEx(const ScriptCommand& c);
