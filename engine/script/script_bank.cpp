#include "engine/script/script_bank.h"

#include <string>

#include "engine/core/placeholder_calls.h"

int32_t gScriptIndex = 0;
int32_t gStatementCount = 0;
int32_t gMessageIndex = 0;

// Placeholder until the script banks are built: no bank is read.
bool LoadScriptBanks() { return PlaceholderCall("LoadScriptBanks", 1) != 0; }

// Placeholder until the script banks are built.
void FreeScriptBanks() { PlaceholderCall("FreeScriptBanks", 0); }

// Placeholder until the script banks are built: there is no cursor to move.
bool JumpToScript(int script) { return PlaceholderCall("JumpToScript", 1, std::to_string(script)) != 0; }
