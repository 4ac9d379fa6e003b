// The script commands that build and clear menus from the screen scripts: SetMenu, SetRandMenu,
// ResetMenu.
#pragma once

struct ScriptCommand;

int CmdSetMenu(const ScriptCommand& c);
int CmdSetRandMenu(const ScriptCommand& c);
int CmdResetMenu(const ScriptCommand& c);
