// The main script interpreter.
#pragma once
#include <cstdint>

// What RunScriptCommand tells its caller.
enum CommandResult : int32_t {
  CommandResultYield = 0,     // nothing more in this frame
  CommandResultContinue = 1,  // the next statement may run at once
  CommandResultStopSkip = 2,  // skipping stops here
  CommandResultPageEnd = 3,   // the page may end at once with a click
};

// Runs one statement at the script cursor.
int RunScriptCommand();
