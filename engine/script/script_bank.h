// The two script banks held in memory and the interpreter's position in the active one.
#pragma once
#include <cstdint>

extern int32_t gScriptIndex;     // current script of the active bank
extern int32_t gStatementCount;  // commands parsed since the start of that script
extern int32_t gMessageIndex;    // current page within that script

// Reads both banks; false (after the reader's error box) when either cannot be read.
bool LoadScriptBanks();
void FreeScriptBanks();
// Moves the script cursor of the active bank to the start of script `script`.
bool JumpToScript(int script);
