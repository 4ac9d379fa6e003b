#include "engine/script/interpreter.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the command interpreter is built: every statement yields.
int RunScriptCommand() { return PlaceholderCall("RunScriptCommand", CommandResultYield); }
